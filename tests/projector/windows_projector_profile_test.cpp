// The Windows profile through the location and start code, on the recording fake.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "projector/projector_location.hpp"
#include "projector/projector_profile.hpp"
#include "projector/projector_start.hpp"
#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::RecordingPlatform;

const std::string kExecutable =
    "C:\\Users\\joão\\AppData\\Local\\Programs\\Velquarin\\Launcher\\VelquarinLauncher.exe";
const std::string kPlayer = "C:\\Users\\joão\\AppData\\Local\\Programs\\Velquarin\\player\\";
const std::string kTarget = "https://sorvanta.com.br/spacemap/preloader.swf";

TEST(WindowsProfile, TriesTheRememberedThenBothBundledNamesThenAsks) {
  RecordingPlatform platform;
  platform.bundle = kExecutable;
  platform.defaults[std::string(kProjectorPathKey)] = "D:\\Jogos\\flashplayer.exe";

  EXPECT_EQ(locateProjector(platform, kWindowsProjectorProfile), std::nullopt);

  const std::vector<std::string> expected = {
      "stringForKey FlashProjectorPath",
      "bundlePath",
      "fileExistsAtPath D:\\Jogos\\flashplayer.exe",
      "fileExistsAtPath " + kPlayer + "flashplayer.exe",
      "fileExistsAtPath " + kPlayer + "flashplayer_32_sa.exe",
      "runOpenPanel",
  };
  EXPECT_EQ(platform.calls, expected);

  ASSERT_EQ(platform.openPanels.size(), 1U);
  const OpenPanelRequest& request = platform.openPanels[0];
  EXPECT_EQ(request.title, "Selecione seu Flash Player Projector");
  EXPECT_TRUE(request.canChooseFiles);
  EXPECT_FALSE(request.canChooseDirectories);
  EXPECT_FALSE(request.allowsMultipleSelection);
  EXPECT_EQ(request.allowedFileTypes, std::vector<std::string>{"exe"});
  EXPECT_EQ(request.fileTypesName, "Programas (*.exe)");
  EXPECT_TRUE(request.startsInDownloadsFolder);
}

TEST(WindowsProfile, StandaloneDownloadNameIsFoundBeside) {
  RecordingPlatform platform;
  platform.bundle = kExecutable;
  platform.existingPaths = {kPlayer + "flashplayer_32_sa.exe"};
  EXPECT_EQ(locateProjector(platform, kWindowsProjectorProfile), kPlayer + "flashplayer_32_sa.exe");
}

TEST(WindowsProfile, OnlyAnExistingExeFileCountsAsAPick) {
  struct Case {
    std::string path;
    FileKind kind;
    bool usable;
  };
  const Case cases[] = {
      {"C:\\Users\\u\\Downloads\\flashplayer_32_sa.exe", FileKind::regularFile, true},
      {"C:\\Users\\u\\Downloads\\FLASHPLAYER.EXE", FileKind::regularFile, true},
      {"C:/Users/u/Downloads/flashplayer.Exe", FileKind::executableFile, true},
      {"C:\\Users\\u\\Downloads\\flashplayer.exe.txt", FileKind::regularFile, false},
      {"C:\\Users\\u\\Downloads\\flashplayer", FileKind::regularFile, false},
      {"C:\\Users\\u\\Downloads\\pasta.exe", FileKind::directory, false},
      {"C:\\Users\\u\\Downloads\\sumiu.exe", FileKind::missing, false},
      {"C:\\Users\\u\\Downloads\\.exe", FileKind::regularFile, false},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    platform.fileKinds = {{c.path, c.kind}};
    platform.onOpenPanel = [&c](const OpenPanelRequest&) { return OpenPanelResponse{1, {c.path}}; };

    const std::optional<std::string> picked =
        askUserForProjector(platform, kWindowsProjectorProfile);

    EXPECT_EQ(picked.has_value(), c.usable) << c.path;
    EXPECT_EQ(platform.defaults.count(std::string(kProjectorPathKey)), c.usable ? 1U : 0U)
        << c.path;
    EXPECT_TRUE(platform.alertsWithButtons.empty()) << "nothing to ask on Windows";
  }
}

struct EarlyEndCase {
  ProcessRun::End end;
  std::uint32_t status;
  std::string launchError;
  std::optional<std::string> informative;
};

void expectOneStartOnTheTarget(const RecordingPlatform& platform, const std::string& projector) {
  ASSERT_EQ(platform.processRuns.size(), 1U);
  EXPECT_EQ(platform.processRuns[0].launchPath, projector);
  EXPECT_EQ(platform.processRuns[0].arguments, std::vector<std::string>{kTarget});
  EXPECT_EQ(platform.processRuns[0].limit, std::chrono::seconds(2));
}

void expectEarlyEnd(const EarlyEndCase& c, const std::string& projector) {
  RecordingPlatform platform;
  platform.onRunProcess = [&c](const RecordingPlatform::ProcessRunCall&) {
    ProcessRun run;
    run.end = c.end;
    run.status = c.status;
    run.launchError = c.launchError;
    return run;
  };

  startProjector(platform, kWindowsProjectorProfile, projector, kTarget);

  expectOneStartOnTheTarget(platform, projector);
  if (c.informative) {
    ASSERT_EQ(platform.alertsWithButtons.size(), 1U) << c.status;
    EXPECT_EQ(platform.alertsWithButtons[0].informativeText, *c.informative);
    EXPECT_EQ(platform.alertsWithButtons[0].buttons.size(), 2U);
  } else {
    EXPECT_TRUE(platform.alertsWithButtons.empty()) << c.status;
  }
  EXPECT_EQ(platform.calls.back(), "terminate");
}

TEST(WindowsProfile, StartsTheProjectorWithTheTargetAndNamesAnEarlyEndByItsCode) {
  const std::string projector = kPlayer + "flashplayer_32_sa.exe";
  const EarlyEndCase cases[] = {
      {ProcessRun::End::stillRunning, 0, "", std::nullopt},
      {ProcessRun::End::exited, 0, "", std::nullopt},
      {ProcessRun::End::exited, 3, "", "flashplayer_32_sa.exe terminou com o código 3."},
      {ProcessRun::End::exited, 0xC0000135U, "",
       "flashplayer_32_sa.exe terminou com o código 0xC0000135."},
      {ProcessRun::End::exited, 0xFFFFFFFFU, "",
       "flashplayer_32_sa.exe terminou com o código 0xFFFFFFFF."},
      {ProcessRun::End::launchFailed, 0, "O sistema não pode encontrar o arquivo especificado.",
       "O sistema não pode encontrar o arquivo especificado."},
  };
  for (const EarlyEndCase& c : cases) expectEarlyEnd(c, projector);
}

}  // namespace
}  // namespace velquarin
