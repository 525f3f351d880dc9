// The Linux profile through the location and start code, on the recording fake.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "projector/projector_location.hpp"
#include "projector/projector_profile.hpp"
#include "projector/projector_start.hpp"
#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::RecordingPlatform;

const std::string kBesideLauncher = "/R/lib/velquarin/player/flashplayer";
const std::string kLocalBin = "/usr/local/bin/flashplayer";
const std::string kUsrBin = "/usr/bin/flashplayer";
const std::string kTarget = "https://sorvanta.com.br/spacemap/preloader.swf";
const std::string kQuestion = "O arquivo escolhido não pode ser executado.";

bool storedAnything(const RecordingPlatform& recorded) {
  return std::any_of(recorded.calls.begin(), recorded.calls.end(),
                     [](const std::string& call) { return call.starts_with("setStringForKey"); });
}

class LinuxProfile : public ::testing::Test {
 protected:
  // The executable itself stands for the bundle: R/F/Name with F the launcher's folder.
  LinuxProfile() { platform.bundle = "/R/lib/velquarin/launcher/velquarin-launcher"; }

  RecordingPlatform platform;
};

TEST_F(LinuxProfile, TriesTheFourPlacesInOrderThenAsksOnce) {
  platform.defaults[std::string(kProjectorPathKey)] = "/home/u/old/flashplayer";

  EXPECT_EQ(locateProjector(platform, kLinuxProjectorProfile), std::nullopt);

  const std::vector<std::string> expected = {
      "stringForKey FlashProjectorPath",
      "bundlePath",
      "fileExistsAtPath /home/u/old/flashplayer",
      "fileExistsAtPath " + kBesideLauncher,
      "fileExistsAtPath " + kLocalBin,
      "fileExistsAtPath " + kUsrBin,
      "runOpenPanel",
  };
  EXPECT_EQ(platform.calls, expected);
}

TEST_F(LinuxProfile, FirstExistingPlaceWinsWhateverItNames) {
  struct Case {
    std::string remembered;
    std::set<std::string> existing;
    std::string expected;
  };
  // Existence alone decides, as for the other profiles: a remembered folder or a file that cannot
  // be run is still the one, and its start then says why it failed.
  const Case cases[] = {
      {"/home/u/Jogos", {"/home/u/Jogos", kBesideLauncher, kUsrBin}, "/home/u/Jogos"},
      {"/home/u/gone", {kBesideLauncher, kLocalBin, kUsrBin}, kBesideLauncher},
      {"", {kLocalBin, kUsrBin}, kLocalBin},
      {"", {kUsrBin}, kUsrBin},
  };
  for (const Case& c : cases) {
    RecordingPlatform fresh;
    fresh.bundle = platform.bundle;
    if (!c.remembered.empty()) fresh.defaults[std::string(kProjectorPathKey)] = c.remembered;
    fresh.existingPaths = c.existing;

    EXPECT_EQ(locateProjector(fresh, kLinuxProjectorProfile), c.expected);
    EXPECT_EQ(fresh.calls.back(), "fileExistsAtPath " + c.expected);
    EXPECT_TRUE(fresh.openPanels.empty()) << c.expected;
    EXPECT_EQ(fresh.count("fileKindAtPath " + c.expected), 0U);
  }
}

TEST_F(LinuxProfile, PickerOffersAnyFileFromTheDownloadsFolder) {
  locateProjector(platform, kLinuxProjectorProfile);

  ASSERT_EQ(platform.openPanels.size(), 1U);
  const OpenPanelRequest& request = platform.openPanels.front();
  EXPECT_EQ(request.title, "Selecione seu Flash Player Projector");
  EXPECT_EQ(request.message,
            "O Sorvanta não distribui o Flash. Selecione a cópia do Projector que você já "
            "possui.");
  EXPECT_TRUE(request.canChooseFiles);
  EXPECT_FALSE(request.canChooseDirectories);
  EXPECT_FALSE(request.allowsMultipleSelection);
  EXPECT_TRUE(request.allowedFileTypes.empty());
  EXPECT_TRUE(request.startsInDownloadsFolder);
}

TEST_F(LinuxProfile, MacPickerIsLeftWhereThePlatformPutsIt) {
  locateProjector(platform, kMacProjectorProfile);

  ASSERT_EQ(platform.openPanels.size(), 1U);
  EXPECT_FALSE(platform.openPanels.front().startsInDownloadsFolder);
}

enum class Answer { none, allow, cancel };

struct PickCase {
  const char* what;
  OpenPanelResponse response;
  std::map<std::string, FileKind> kinds;
  Answer answer;  // to the question, when it is asked
  bool canMakeExecutable;
  std::optional<std::string> expected;
};

void expectPick(const PickCase& c, const std::string& picked) {
  RecordingPlatform fresh;
  fresh.fileKinds = c.kinds;
  fresh.canMakeExecutable = c.canMakeExecutable;
  fresh.onOpenPanel = [&c](const OpenPanelRequest&) { return c.response; };
  fresh.onAlertWithButtons = [&c](const AlertRequest& question) -> std::size_t {
    return c.answer == Answer::allow ? question.defaultButton : question.cancelButton;
  };

  EXPECT_EQ(askUserForProjector(fresh, kLinuxProjectorProfile), c.expected) << c.what;
  EXPECT_EQ(fresh.alertsWithButtons.size(), c.answer == Answer::none ? 0U : 1U) << c.what;
  EXPECT_EQ(fresh.count("makeExecutableForOwner " + picked), c.answer == Answer::allow ? 1U : 0U)
      << c.what;
  if (c.expected) {
    EXPECT_EQ(fresh.calls.back(), "setStringForKey FlashProjectorPath " + *c.expected);
  } else {
    EXPECT_FALSE(storedAnything(fresh)) << c.what;
  }
}

TEST_F(LinuxProfile, PickCountsWhenItRunsOrTheUserLetsItRun) {
  const std::string picked = "/home/u/Downloads/flashplayer";
  const PickCase cases[] = {
      {"executable file",
       {1, {picked}},
       {{picked, FileKind::executableFile}},
       Answer::none,
       true,
       picked},
      {"download without the bit, allowed",
       {1, {picked}},
       {{picked, FileKind::regularFile}},
       Answer::allow,
       true,
       picked},
      {"allowed, but the bit cannot be set",
       {1, {picked}},
       {{picked, FileKind::regularFile}},
       Answer::allow,
       false,
       std::nullopt},
      {"not allowed",
       {1, {picked}},
       {{picked, FileKind::regularFile}},
       Answer::cancel,
       true,
       std::nullopt},
      {"folder", {1, {picked}}, {{picked, FileKind::directory}}, Answer::none, true, std::nullopt},
      {"device or pipe",
       {1, {picked}},
       {{picked, FileKind::other}},
       Answer::none,
       true,
       std::nullopt},
      {"gone meanwhile", {1, {picked}}, {}, Answer::none, true, std::nullopt},
      {"cancelled with a selection kept",
       {0, {picked}},
       {{picked, FileKind::executableFile}},
       Answer::none,
       true,
       std::nullopt},
      {"confirmed without a selection", {1, {}}, {}, Answer::none, true, std::nullopt},
      {"only the first item counts",
       {1, {"/home/u/notes", picked}},
       {{picked, FileKind::executableFile}},
       Answer::none,
       true,
       std::nullopt},
  };
  for (const PickCase& c : cases) expectPick(c, picked);
}

TEST_F(LinuxProfile, TheQuestionAboutRunningAPickOffersAllowAndCancel) {
  const std::string picked = "/home/u/Downloads/flashplayer";
  platform.fileKinds = {{picked, FileKind::regularFile}};
  platform.onOpenPanel = [&picked](const OpenPanelRequest&) {
    return OpenPanelResponse{1, {picked}};
  };

  askUserForProjector(platform, kLinuxProjectorProfile);

  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  const AlertRequest& question = platform.alertsWithButtons[0];
  EXPECT_EQ(question.messageText, kQuestion);
  EXPECT_EQ(question.informativeText, "Deseja permitir que ele seja executado como programa?");
  const std::vector<std::string> buttons = {"Permitir", "Cancelar"};
  EXPECT_EQ(question.buttons, buttons);
  EXPECT_EQ(question.defaultButton, 0U);
  EXPECT_EQ(question.cancelButton, 1U);
}

TEST_F(LinuxProfile, StoredPickIsFoundFirstNextTime) {
  const std::string picked = "/home/u/Jogos/flashplayer";
  platform.fileKinds = {{picked, FileKind::executableFile}};
  platform.onOpenPanel = [&picked](const OpenPanelRequest&) {
    return OpenPanelResponse{1, {picked}};
  };

  EXPECT_EQ(locateProjector(platform, kLinuxProjectorProfile), picked);
  // A projector installed since then does not replace the user's pick.
  platform.existingPaths = {picked, kUsrBin};
  platform.calls.clear();
  EXPECT_EQ(locateProjector(platform, kLinuxProjectorProfile), picked);
  EXPECT_EQ(platform.calls.back(), "fileExistsAtPath " + picked);
  EXPECT_EQ(platform.openPanels.size(), 1U);
}

void expectDirectStart(const std::string& target) {
  RecordingPlatform fresh;
  fresh.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) {
    ProcessRun running;
    running.end = ProcessRun::End::stillRunning;
    return running;
  };
  startProjector(fresh, kLinuxProjectorProfile, kBesideLauncher, target);

  ASSERT_EQ(fresh.processRuns.size(), 1U) << target;
  EXPECT_EQ(fresh.processRuns[0].launchPath, kBesideLauncher);
  EXPECT_EQ(fresh.processRuns[0].arguments, std::vector<std::string>{target});
  EXPECT_EQ(fresh.processRuns[0].limit, std::chrono::seconds(2));
  EXPECT_TRUE(fresh.alerts.empty()) << target;
  EXPECT_TRUE(fresh.alertsWithButtons.empty()) << target;
  const std::vector<std::string> calls = {"runProcess " + kBesideLauncher, "terminate"};
  EXPECT_EQ(fresh.calls, calls) << target;
}

TEST_F(LinuxProfile, StartsTheProjectorItselfWithTheTargetAsItsOnlyArgument) {
  const std::string targets[] = {
      kTarget,
      "https://sorvanta.com.br/spacemap/preloader.swf?sid=a1&lang=pt-BR&next=%2Fhub%3Fx%3D1",
      "http://192.168.0.10:8080/spacemap/preloader.swf?a=b c&d=%25&e=\"q\"#frag",
      "https://sorvanta.com.br/spacemap/preloader.swf?nome=São Paulo;$(id)`x`",
  };
  for (const std::string& target : targets) expectDirectStart(target);
}

// The box, if any, that a projector ending this way within its first moments brings up.
void expectEarlyEnd(const ProcessRun& run, const std::optional<std::string>& informative,
                    const char* what) {
  RecordingPlatform fresh;
  fresh.onRunProcess = [&run](const RecordingPlatform::ProcessRunCall&) { return run; };
  fresh.onAlertWithButtons = [](const AlertRequest&) -> std::size_t { return 0; };

  startProjector(fresh, kLinuxProjectorProfile, kBesideLauncher, kTarget);

  EXPECT_TRUE(fresh.alerts.empty()) << what;
  if (informative) {
    ASSERT_EQ(fresh.alertsWithButtons.size(), 1U) << what;
    EXPECT_EQ(fresh.alertsWithButtons[0].messageText, "Não foi possível abrir o Flash Player");
    EXPECT_EQ(fresh.alertsWithButtons[0].informativeText, *informative) << what;
  } else {
    EXPECT_TRUE(fresh.alertsWithButtons.empty()) << what;
  }
  EXPECT_EQ(fresh.calls.back(), "terminate") << what;
}

TEST_F(LinuxProfile, ProjectorThatEndsBadlyAtOnceIsShownWithItsLastLogLine) {
  struct Case {
    const char* what;
    ProcessRun run;
    std::optional<std::string> informative;  // none: no box
  };
  const auto ended = [](ProcessRun::End end, std::uint32_t status, std::string log,
                        std::string launchError = "") {
    ProcessRun run;
    run.end = end;
    run.status = status;
    run.standardError = std::move(log);
    run.launchError = std::move(launchError);
    return run;
  };
  using End = ProcessRun::End;
  const std::string missingLibrary =
      "flashplayer: error while loading shared libraries: libgtk-x11-2.0.so.0: cannot open shared "
      "object file: No such file or directory";
  const Case cases[] = {
      {"still running", ended(End::stillRunning, 0, "Gtk-Message: started\n"), std::nullopt},
      {"ended well", ended(End::exited, 0, ""), std::nullopt},
      {"missing library", ended(End::exited, 127, missingLibrary + "\n"), missingLibrary},
      {"nothing logged", ended(End::exited, 1, ""), "flashplayer terminou com o código 1."},
      {"signal", ended(End::signalled, 11, "\n"), "flashplayer foi encerrado pelo sinal 11."},
      {"could not start", ended(End::launchFailed, 0, "", kBesideLauncher + ": Exec format error"),
       kBesideLauncher + ": Exec format error"},
  };
  for (const Case& c : cases) expectEarlyEnd(c.run, c.informative, c.what);
}

}  // namespace
}  // namespace velquarin
