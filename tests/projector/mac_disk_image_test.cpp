// The macOS download's disk image and zip, through the system's tools on the recording fake: what
// hdiutil and ditto are given, and the image detached on every way out.
#include "projector/mac_disk_image.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "projector/projector_download.hpp"
#include "projector/projector_location.hpp"
#include "projector/projector_profile.hpp"
#include "projector/projector_start.hpp"
#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::ended;
using ::velquarin::testing::RecordingPlatform;

// Checks how a projector bundle is taken out of a downloaded disk image or zip, by calling
// copyBundleOut on a recording platform and comparing the exact arguments handed to hdiutil and
// ditto. Whether a bundle exists is decided by existingPaths, filled beforehand or from an
// onRunProcess handler, since the tools only appear to run. The last test goes through
// locateProjector and startProjector instead, so the download, the copy and the cleanup are seen
// as one flow.
const std::string kPlayer = "/Applications/Velquarin/player";
const std::string kImage = kPlayer + "/FlashPlayer.dmg";
const std::string kMount = kPlayer + "/.velquarin-image";
const std::string kBundle = kPlayer + "/Flash Player.app";

using Arguments = std::vector<std::string>;

// Tools that end as told, by their first argument; the rest exit 0.
void toolsEnd(RecordingPlatform& platform, const std::string& failing) {
  // The match is on the first argument, not on the tool: "attach" or "detach" for hdiutil, the
  // source path for a ditto copy. Failing "detach" therefore fails the forced detach as well. With
  // an empty name nothing fails as long as the run has arguments.
  platform.onRunProcess = [failing](const RecordingPlatform::ProcessRunCall& call) {
    const std::string first = call.arguments.empty() ? "" : call.arguments.front();
    return ended(ProcessRun::End::exited, first == failing ? 1 : 0);
  };
}

// Keeps the order of runs within one tool but loses the order between tools, so a test that cares
// about the latter must look at processRuns itself.
std::vector<Arguments> toolRuns(const RecordingPlatform& platform, std::string_view tool) {
  std::vector<Arguments> runs;
  for (const auto& run : platform.processRuns) {
    if (run.launchPath == tool) runs.push_back(run.arguments);
  }
  return runs;
}

TEST(MacDiskImage, TheBundleIsCopiedFromTheImageAttachedReadOnlyOnItsOwnMountPointThenDetached) {
  RecordingPlatform platform;
  // Attaching mounts nothing here, so the bundle has to be at the mount point before the call.
  platform.existingPaths.insert(kMount + "/Flash Player.app");
  EXPECT_EQ(copyBundleOut(platform, kImage, "Flash Player.app", kPlayer, kMount),
            BundleCopy::copied);
  const std::vector<Arguments> hdiutil = {
      {"attach", "-nobrowse", "-readonly", "-noautoopen", "-mountpoint", kMount, kImage},
      {"detach", kMount}};
  EXPECT_EQ(toolRuns(platform, kHdiutil), hdiutil);
  EXPECT_EQ(toolRuns(platform, kDitto),
            (std::vector<Arguments>{{kMount + "/Flash Player.app", kBundle}}));
  // The filtered lists cannot show that the detach followed the copy; the last run being hdiutil
  // does.
  EXPECT_EQ(platform.processRuns.back().launchPath, kHdiutil);
}

TEST(MacDiskImage, TheImageIsDetachedOnEveryWayOutAndForcedWhenRefused) {
  struct Case {
    bool hasBundle;
    std::string failing;  // the tool's first argument that fails
    BundleCopy copy;
    std::vector<Arguments> hdiutil;
  };
  const Arguments attach = {"attach",      "-nobrowse", "-readonly", "-noautoopen",
                            "-mountpoint", kMount,      kImage};
  // In the third row both detaches fail and the result is still copied: trouble letting go of the
  // image does not undo a finished copy.
  const std::vector<Case> cases = {
      {false, "", BundleCopy::noBundle, {attach, {"detach", kMount}}},
      {true, kMount + "/Flash Player.app", BundleCopy::copyFailed, {attach, {"detach", kMount}}},
      {true,
       "detach",
       BundleCopy::copied,
       {attach, {"detach", kMount}, {"detach", "-force", kMount}}},
      // Never attached: nothing to detach.
      {true, "attach", BundleCopy::notAnImage, {attach}},
  };
  for (const Case& test : cases) {
    RecordingPlatform platform;
    // The attach row has its bundle in place too, so notAnImage can come only from the failed
    // attach.
    if (test.hasBundle) platform.existingPaths.insert(kMount + "/Flash Player.app");
    toolsEnd(platform, test.failing);
    EXPECT_EQ(copyBundleOut(platform, kImage, "Flash Player.app", kPlayer, kMount), test.copy)
        << test.failing;
    EXPECT_EQ(toolRuns(platform, kHdiutil), test.hdiutil) << test.failing;
  }
}

TEST(MacDiskImage, AZipIsUnpackedWithDittoIntoTheFolder) {
  RecordingPlatform platform;
  const std::string zip = kPlayer + "/FlashPlayer.zip";
  // The bundle appears when the tool runs, as unpacking would make it appear.
  platform.onRunProcess = [&platform](const RecordingPlatform::ProcessRunCall&) {
    platform.existingPaths.insert(kBundle);
    return ended(ProcessRun::End::exited, 0);
  };
  EXPECT_EQ(copyBundleOut(platform, zip, "Flash Player.app", kPlayer, kMount), BundleCopy::copied);
  EXPECT_EQ(toolRuns(platform, kDitto), (std::vector<Arguments>{{"-x", "-k", zip, kPlayer}}));
  EXPECT_TRUE(toolRuns(platform, kHdiutil).empty());

  // No handler puts a bundle in the folder, so a run that ends well is not enough: the bundle
  // itself must be there.
  RecordingPlatform empty;
  EXPECT_EQ(copyBundleOut(empty, zip, "Flash Player.app", kPlayer, kMount), BundleCopy::noBundle);
}

TEST(MacDownload, TheImageLandsInThePlayerFolderAndOnlyItsBundleIsKept) {
  ProjectorProfile profile = kMacProjectorProfile;
  const std::string hash(64, 'a');
  profile.download = {
      .url = "https://dl.sorvanta.com.br/flash/FlashPlayer.dmg", .sha256 = hash, .helpUrl = ""};
  RecordingPlatform platform;
  platform.bundle = "/Applications/Velquarin/Launcher/VelquarinLauncher.app";
  platform.existingPaths.insert(kMount + "/Flash Player.app");
  platform.onRunProcess = [&platform](const RecordingPlatform::ProcessRunCall& call) {
    // Until ditto runs the player folder holds no projector, which is what leads to the download
    // box.
    if (call.launchPath == kDitto) platform.existingPaths.insert(kBundle);
    return ended(ProcessRun::End::exited, 0);
  };
  // The download from the first box; any box after it is cancelled.
  platform.onAlertWithButtons = [](const AlertRequest& box) {
    return box.buttons.front() == "Baixar o Flash Player" ? std::size_t{0} : box.cancelButton;
  };
  startProjector(platform, profile, locateProjector(platform, profile),
                 "https://sorvanta.com.br/spacemap/preloader.swf");

  ASSERT_EQ(platform.downloads.size(), 1U);
  // The folder follows from the launcher's own path: up from the .app and its Launcher folder,
  // then down into player.
  EXPECT_EQ(platform.downloads[0].destination, kImage);
  EXPECT_EQ(toolRuns(platform, kDitto),
            (std::vector<Arguments>{{kMount + "/Flash Player.app", kBundle}}));
  EXPECT_EQ(platform.count("removeFile " + kImage), 1U);
  EXPECT_EQ(platform.calls.back(), "terminate");
}

}  // namespace
}  // namespace velquarin
