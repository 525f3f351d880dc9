// The Linux profile through the location and start code, on the recording fake.
#include <gtest/gtest.h>

#include <algorithm>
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

const std::string kBesideLauncher = "/R/player/flashplayer";
const std::string kLocalBin = "/usr/local/bin/flashplayer";
const std::string kUsrBin = "/usr/bin/flashplayer";
const std::string kTarget = "https://sorvanta.com.br/spacemap/preloader.swf";

class LinuxProfile : public ::testing::Test {
 protected:
  LinuxProfile() { platform.bundle = "/R/F/VelquarinLauncher.app"; }

  static bool storedAnything(const RecordingPlatform& recorded) {
    return std::any_of(recorded.calls.begin(), recorded.calls.end(),
                       [](const std::string& call) { return call.starts_with("setStringForKey"); });
  }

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
      "homeDirectory",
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
  // Existence alone decides, as for the other profile: a remembered folder or a file that cannot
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
    EXPECT_EQ(fresh.count("isExecutableFileAtPath " + c.expected), 0U);
  }
}

TEST_F(LinuxProfile, PickerOffersAnyFileFromTheHomeFolder) {
  platform.home = "/home/joão";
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
  EXPECT_EQ(request.directory, "/home/joão");
}

TEST_F(LinuxProfile, MacPickerIsLeftWhereThePlatformPutsIt) {
  locateProjector(platform, kMacProjectorProfile);

  ASSERT_EQ(platform.openPanels.size(), 1U);
  EXPECT_EQ(platform.openPanels.front().directory, "");
  EXPECT_EQ(platform.count("homeDirectory"), 0U);
}

TEST_F(LinuxProfile, OnlyAnExecutableRegularFileCountsAsAPick) {
  struct Case {
    const char* what;
    OpenPanelResponse response;
    std::set<std::string> existing;
    std::set<std::string> executable;
    std::optional<std::string> expected;
  };
  const std::string picked = "/home/u/Jogos/flashplayer";
  const Case cases[] = {
      {"executable file", {1, {picked}}, {picked}, {picked}, picked},
      {"any name will do",
       {1, {"/home/u/p.swf"}},
       {"/home/u/p.swf"},
       {"/home/u/p.swf"},
       "/home/u/p.swf"},
      // The platform's answer: false for folders and other kinds of file too.
      {"not executable", {1, {picked}}, {picked}, {}, std::nullopt},
      {"cancelled with a selection kept", {0, {picked}}, {picked}, {picked}, std::nullopt},
      {"confirmed without a selection", {1, {}}, {}, {}, std::nullopt},
      {"only the first item counts",
       {1, {"/home/u/notes.txt", picked}},
       {picked},
       {picked},
       std::nullopt},
  };
  for (const Case& c : cases) {
    RecordingPlatform fresh;
    fresh.existingPaths = c.existing;
    fresh.executablePaths = c.executable;
    fresh.onOpenPanel = [&c](const OpenPanelRequest&) { return c.response; };

    EXPECT_EQ(askUserForProjector(fresh, kLinuxProjectorProfile), c.expected) << c.what;
    if (c.expected) {
      EXPECT_EQ(fresh.calls.back(), "setStringForKey FlashProjectorPath " + *c.expected);
    } else {
      EXPECT_FALSE(storedAnything(fresh)) << c.what;
    }
  }
}

TEST_F(LinuxProfile, StoredPickIsFoundFirstNextTime) {
  const std::string picked = "/home/u/Jogos/flashplayer";
  platform.existingPaths = {picked};
  platform.executablePaths = {picked};
  platform.onOpenPanel = [&picked](const OpenPanelRequest&) {
    return OpenPanelResponse{1, {picked}};
  };

  EXPECT_EQ(locateProjector(platform, kLinuxProjectorProfile), picked);
  // A projector installed since then does not replace the user's pick.
  platform.existingPaths.insert(kUsrBin);
  platform.calls.clear();
  EXPECT_EQ(locateProjector(platform, kLinuxProjectorProfile), picked);
  EXPECT_EQ(platform.calls.back(), "fileExistsAtPath " + picked);
  EXPECT_EQ(platform.openPanels.size(), 1U);
}

TEST_F(LinuxProfile, StartsTheProjectorItselfWithTheTargetAsItsOnlyArgument) {
  const std::string targets[] = {
      kTarget,
      "https://sorvanta.com.br/spacemap/preloader.swf?sid=a1&lang=pt-BR&next=%2Fhub%3Fx%3D1",
      "http://192.168.0.10:8080/spacemap/preloader.swf?a=b c&d=%25&e=\"q\"#frag",
      "https://sorvanta.com.br/spacemap/preloader.swf?nome=São Paulo;$(id)`x`",
  };
  for (const std::string& target : targets) {
    RecordingPlatform fresh;
    startProjector(fresh, kLinuxProjectorProfile, "/R/player/flashplayer", target);

    ASSERT_EQ(fresh.detachedLaunches.size(), 1U) << target;
    EXPECT_EQ(fresh.detachedLaunches[0].launchPath, "/R/player/flashplayer");
    EXPECT_EQ(fresh.detachedLaunches[0].arguments, std::vector<std::string>{target});
    EXPECT_TRUE(fresh.processRuns.empty()) << "the open tool was used for " << target;
    EXPECT_TRUE(fresh.alerts.empty()) << target;
    const std::vector<std::string> calls = {"launchDetachedProcess /R/player/flashplayer",
                                            "terminate"};
    EXPECT_EQ(fresh.calls, calls) << target;
  }
}

TEST_F(LinuxProfile, FailedStartShowsTheReasonThenEnds) {
  platform.onLaunchDetachedProcess = [](const RecordingPlatform::Launch& launch) {
    return ProcessLaunchError{launch.launchPath + ": Permission denied"};
  };

  startProjector(platform, kLinuxProjectorProfile, "/home/u/flashplayer", kTarget);

  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].messageText, "Não foi possível abrir o Flash Player");
  EXPECT_EQ(platform.alerts[0].informativeText, "/home/u/flashplayer: Permission denied");
  EXPECT_EQ(platform.calls.back(), "terminate");
}

}  // namespace
}  // namespace velquarin
