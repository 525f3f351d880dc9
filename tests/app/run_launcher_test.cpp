/*
 * Drives runLauncher against a recording platform and checks the order of setup, the handling of a
 * link and the exit status. The platform's run calls onRun in place of a real event loop, so each
 * test plays the system's part there through the delegate, which must be set by then.
 */
#include "app/run_launcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch_links.hpp"
#include "program_fixtures.hpp"
#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::acceptedLink;
using ::velquarin::testing::RecordingPlatform;

TEST(RunLauncher, SetsUpTheApplicationInOrderThenRunsTheLoop) {
  RecordingPlatform platform;
  platform.arguments = {"/Applications/Launcher.app/Contents/MacOS/Launcher"};
  platform.onRun = [&platform] {
    ASSERT_NE(platform.delegate, nullptr);
    platform.delegate->applicationDidFinishLaunching();
    // Launching without a link schedules a delayed call; firing it here stands for the wait
    // running out, and it ends in terminate.
    platform.fireScheduledCalls();
  };

  EXPECT_EQ(runLauncher(platform, kMacProjectorProfile, kAppKitLaunchRules), 0);

  // The arguments are read first for an option.
  const std::vector<std::string> expected = {
      "processArguments", "sharedApplication",        "setActivationPolicy 1", "setDelegate", "run",
      "processArguments", "dispatchAfter 2000000000", "scheduled call",        "terminate",
  };
  EXPECT_EQ(platform.calls, expected);
  EXPECT_EQ(platform.activationPolicy, ActivationPolicy::accessory);
}

TEST(RunLauncher, DelegateHandlesLinksWhileTheLoopRuns) {
  RecordingPlatform platform;
  ::velquarin::testing::addMacBundle(platform, "/Applications/Flash Player.app");
  platform.onRun = [&platform] {
    ASSERT_NE(platform.delegate, nullptr);
    platform.delegate->applicationOpenURLs({acceptedLink()});
  };

  EXPECT_EQ(runLauncher(platform, kMacProjectorProfile, kAppKitLaunchRules), 0);
  EXPECT_EQ(platform.processRuns.size(), 1U);
  // A link that starts the projector also ends the launcher, without that wait.
  EXPECT_EQ(platform.calls.back(), "terminate");
}

TEST(RunLauncher, EndsWithTheStatusTheLoopGives) {
  RecordingPlatform platform;
  platform.runStatus = 1;  // say, a box that could not be shown
  EXPECT_EQ(runLauncher(platform, kLinuxProjectorProfile, kLinuxLaunchRules), 1);
}

}  // namespace
}  // namespace velquarin
