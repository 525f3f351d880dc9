/*
 * Checks how a projector path is chosen: a remembered path first, then three fixed places, then
 * the open panel. The tests run locateProjector and pickProjector against a RecordingPlatform,
 * whose defaults, existingPaths and onOpenPanel supply the answers while its calls list records
 * the questions in order. Because that order is part of what is promised, several expectations
 * compare the list or its last entry. The platform has to be filled before the call under test,
 * which reads the answers as it goes.
 */
#include "projector/projector_location.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "existence_profile.hpp"
#include "located.hpp"
#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::kExistenceProfile;
using ::velquarin::testing::locatedPath;
using ::velquarin::testing::pickedPath;
using ::velquarin::testing::RecordingPlatform;

const std::string kBesideLauncher = "/R/player/Flash Player.app";
const std::string kApplications = "/Applications/Flash Player.app";
const std::string kAdobeApplications = "/Applications/Adobe Flash Player.app";

class ProjectorLocation : public ::testing::Test {
 protected:
  // This bundle must match kBesideLauncher: the launcher sits in /R/F, and the folder player
  // beside F gives /R/player/Flash Player.app.
  ProjectorLocation() { platform.bundle = "/R/F/Launcher.app"; }

  // The user confirms the picker with these paths.
  void pickPaths(const std::vector<std::string>& paths) {
    // The paths are captured by value because the handler runs after this method has returned.
    // Result 1 is the one that counts as confirmed; 0, 2 and -1000 are refused in a test below.
    platform.onOpenPanel = [paths](const OpenPanelRequest&) { return OpenPanelResponse{1, paths}; };
  }

  // Counts stores under whatever key, since it matches just the start of the recorded call.
  std::size_t storeCount() const {
    std::size_t stores = 0;
    for (const std::string& call : platform.calls) {
      stores += call.starts_with("setStringForKey") ? 1U : 0U;
    }
    return stores;
  }

  RecordingPlatform platform;
};

TEST_F(ProjectorLocation, WithNothingRememberedTriesTheKnownPlacesInOrderThenAsks) {
  // No path exists and no panel handler is set, so the search runs through to its end and still
  // yields nothing.
  EXPECT_EQ(locatedPath(locateProjector(platform, kExistenceProfile)), std::nullopt);

  // The bundle path is asked for after the remembered path comes back empty, as it is needed only
  // to work out the place beside the launcher.
  const std::vector<std::string> expected = {
      "stringForKey FlashProjectorPath",        "bundlePath",
      "fileExistsAtPath " + kBesideLauncher,    "fileExistsAtPath " + kApplications,
      "fileExistsAtPath " + kAdobeApplications, "runOpenPanel",
  };
  EXPECT_EQ(platform.calls, expected);
}

TEST_F(ProjectorLocation, EmptyRememberedPathIsSkippedWithoutAQuery) {
  platform.defaults[std::string(kProjectorPathKey)] = "";
  // The empty path is listed as existing on purpose: code that did ask about it would return it
  // instead of kApplications.
  platform.existingPaths = {"", kApplications};

  EXPECT_EQ(locatedPath(locateProjector(platform, kExistenceProfile)), kApplications);
  // Other places are queried here, so a count of 0 relies on count matching whole entries; a query
  // for the empty path would be recorded as exactly this text.
  EXPECT_EQ(platform.count("fileExistsAtPath "), 0U);
}

TEST_F(ProjectorLocation, ExistingRememberedPathWinsWhateverItNames) {
  // A remembered path is taken because it exists, with no look at its extension, while a fresh
  // pick must end in .app.
  platform.defaults[std::string(kProjectorPathKey)] = "/Users/u/Documents/notes.txt";
  platform.existingPaths = {"/Users/u/Documents/notes.txt", kBesideLauncher, kApplications};

  EXPECT_EQ(locatedPath(locateProjector(platform, kExistenceProfile)),
            "/Users/u/Documents/notes.txt");
  EXPECT_EQ(platform.count("stringForKey FlashProjectorPath"), 1U);
  // Being the last call, this query shows that neither the fixed places nor the panel were tried
  // afterwards.
  EXPECT_EQ(platform.calls.back(), "fileExistsAtPath /Users/u/Documents/notes.txt");
  EXPECT_TRUE(platform.openPanels.empty());
}

TEST_F(ProjectorLocation, FirstExistingCandidateWinsAndTheWalkStops) {
  struct Case {
    std::set<std::string> existing;
    std::string expected;
  };
  const Case cases[] = {
      {{kBesideLauncher, kApplications, kAdobeApplications}, kBesideLauncher},
      {{kApplications, kAdobeApplications}, kApplications},
      {{kAdobeApplications}, kAdobeApplications},
  };
  for (const Case& c : cases) {
    // A new platform for each row keeps the recorded calls and panels of one row out of the next.
    RecordingPlatform fresh;
    fresh.bundle = platform.bundle;
    // A remembered projector that was deleted since is passed over and left stored.
    fresh.defaults[std::string(kProjectorPathKey)] = "/Users/u/Old Flash.app";
    fresh.existingPaths = c.existing;

    EXPECT_EQ(locatedPath(locateProjector(fresh, kExistenceProfile)), c.expected);
    // In the second row kAdobeApplications exists too, but the last query is for kApplications, so
    // the walk ended at the first hit.
    EXPECT_EQ(fresh.calls.back(), "fileExistsAtPath " + c.expected);
    EXPECT_EQ(fresh.count("fileExistsAtPath /Users/u/Old Flash.app"), 1U);
    EXPECT_EQ(fresh.defaults[std::string(kProjectorPathKey)], "/Users/u/Old Flash.app");
    EXPECT_TRUE(fresh.openPanels.empty());
  }
}

TEST_F(ProjectorLocation, PlayerFolderSitsBesideTheFolderHoldingTheLauncher) {
  struct Case {
    std::string bundle;
    std::string expected;
  };
  // The folder holding the launcher is swapped for player: /Volumes/Game Disk/Sorvanta becomes
  // /Volumes/Game Disk/player. A trailing slash on the bundle changes nothing, and a launcher
  // directly under the root has no higher folder, so the result stays at /player.
  const Case cases[] = {
      {"/R/F/Launcher.app", "/R/player/Flash Player.app"},
      {"/R/F/Launcher.app/", "/R/player/Flash Player.app"},
      {"/Volumes/Game Disk/Sorvanta/Launcher.app", "/Volumes/Game Disk/player/Flash Player.app"},
      {"/F/Launcher.app", "/player/Flash Player.app"},
      {"/Launcher.app", "/player/Flash Player.app"},
  };
  for (const Case& c : cases) {
    RecordingPlatform fresh;
    fresh.bundle = c.bundle;
    // kApplications exists as well, so a wrongly derived folder falls through to it and shows up
    // in the mismatch.
    fresh.existingPaths = {c.expected, kApplications};
    EXPECT_EQ(locatedPath(locateProjector(fresh, kExistenceProfile)), c.expected)
        << "bundle " << c.bundle;
  }
}

TEST_F(ProjectorLocation, PickerAsksForOneApplicationOrFolder) {
  (void)locateProjector(platform, kExistenceProfile);

  // An assertion rather than an expectation, because front() on an empty vector is undefined.
  ASSERT_EQ(platform.openPanels.size(), 1U);
  const OpenPanelRequest& request = platform.openPanels.front();
  EXPECT_EQ(request.title, "Selecione seu Flash Player Projector");
  EXPECT_EQ(request.message,
            "O Sorvanta não distribui o Flash. Selecione a cópia do Projector que você já "
            "possui.");
  EXPECT_TRUE(request.canChooseFiles);
  EXPECT_TRUE(request.canChooseDirectories);
  EXPECT_FALSE(request.allowsMultipleSelection);
  EXPECT_EQ(request.allowedFileTypes, std::vector<std::string>{"app"});
}

TEST_F(ProjectorLocation, RefusedPickGivesNoneAndStoresNothing) {
  struct Case {
    const char* what;
    OpenPanelResponse response;
    std::set<std::string> existing;
  };
  // Except in the row without a selection and the last one, the picked path exists, so the refusal
  // can come only from the modal result or the name. The last row turns this round: result and
  // name are good, but the path is absent.
  const Case cases[] = {
      {"cancelled with a selection kept", {0, {"/Users/u/Flash.app"}}, {"/Users/u/Flash.app"}},
      {"another modal result", {2, {"/Users/u/Flash.app"}}, {"/Users/u/Flash.app"}},
      {"negative modal result", {-1000, {"/Users/u/Flash.app"}}, {"/Users/u/Flash.app"}},
      {"confirmed without a selection", {1, {}}, {}},
      {"wrong extension", {1, {"/Users/u/Flash.swf"}}, {"/Users/u/Flash.swf"}},
      {"folder without .app", {1, {"/Users/u/Flash Player"}}, {"/Users/u/Flash Player"}},
      {".app only on a parent folder", {1, {"/Users/u/X.app/Flash"}}, {"/Users/u/X.app/Flash"}},
      {"hidden name, no extension", {1, {"/Users/u/.app"}}, {"/Users/u/.app"}},
      {"path that does not exist", {1, {"/Users/u/Flash.app"}}, {}},
  };
  for (const Case& c : cases) {
    RecordingPlatform fresh;
    // A value stored beforehand shows that a refusal neither overwrites nor clears it.
    fresh.defaults[std::string(kProjectorPathKey)] = "/Users/u/Old Flash.app";
    fresh.existingPaths = c.existing;
    fresh.onOpenPanel = [&c](const OpenPanelRequest&) { return c.response; };

    EXPECT_EQ(pickedPath(pickProjector(fresh, kExistenceProfile)), std::nullopt) << c.what;
    EXPECT_EQ(fresh.defaults[std::string(kProjectorPathKey)], "/Users/u/Old Flash.app") << c.what;
    for (const std::string& call : fresh.calls) {
      EXPECT_FALSE(call.starts_with("setStringForKey")) << c.what << ": " << call;
    }
  }
}

TEST_F(ProjectorLocation, AcceptedPickIsStoredAndFoundFirstNextTime) {
  // The upper-case extension shows that .app is compared without regard to case.
  const std::string picked = "/Users/u/Downloads/Flash Player.APP";
  platform.existingPaths = {picked};
  pickPaths({picked});

  EXPECT_EQ(locatedPath(locateProjector(platform, kExistenceProfile)), picked);
  // The store comes last, once the pick has been accepted.
  EXPECT_EQ(platform.calls.back(), "setStringForKey FlashProjectorPath " + picked);
  EXPECT_EQ(storeCount(), 1U);

  // Clearing the calls leaves the stored default in place, which the second search must find.
  // openPanels is not cleared, so a size of 1 at the end means no second panel.
  platform.calls.clear();
  EXPECT_EQ(locatedPath(locateProjector(platform, kExistenceProfile)), picked);
  EXPECT_EQ(platform.calls.back(), "fileExistsAtPath " + picked);
  EXPECT_EQ(platform.openPanels.size(), 1U);
}

TEST_F(ProjectorLocation, PickReplacesAStaleRememberedPath) {
  const std::string picked = "/Users/u/Flash Player.app";
  platform.defaults[std::string(kProjectorPathKey)] = "/Users/u/Old Flash.app";
  platform.existingPaths = {picked};
  pickPaths({picked});

  EXPECT_EQ(locatedPath(locateProjector(platform, kExistenceProfile)), picked);
  EXPECT_EQ(platform.defaults[std::string(kProjectorPathKey)], picked);
}

TEST_F(ProjectorLocation, OnlyTheFirstSelectedItemCounts) {
  // Both items exist, but the first has no .app ending. The second would be accepted, yet it is
  // not tried as a fallback.
  platform.existingPaths = {"/Users/u/Notes", "/Users/u/Flash Player.app"};
  pickPaths({"/Users/u/Notes", "/Users/u/Flash Player.app"});

  EXPECT_EQ(pickedPath(pickProjector(platform, kExistenceProfile)), std::nullopt);
  EXPECT_EQ(storeCount(), 0U);

  pickPaths({"/Users/u/Flash Player.app", "/Users/u/Notes"});
  EXPECT_EQ(pickedPath(pickProjector(platform, kExistenceProfile)), "/Users/u/Flash Player.app");
}

}  // namespace
}  // namespace velquarin
