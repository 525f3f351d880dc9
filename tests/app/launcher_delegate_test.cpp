/*
 * Drives LauncherDelegate against a recording platform and checks which system calls it makes and
 * in what order. A link comes in as a command-line argument read at start-up or as a URL event;
 * either way it leads to one process start, or to a log line when it is refused, and then to a
 * single terminate. Under the AppKit rules, start-up without a link schedules an idle check that
 * ends the app unless a request has begun. Scheduled calls run when a test fires them, so a test
 * can place the idle check inside an open panel, a box or a process wait. The LaunchRules tests
 * run the same delegate under the rules of the platforms that do not wait.
 */
#include "app/launcher_delegate.hpp"

#include "app/launch_rules.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "launch_links.hpp"
#include "program_fixtures.hpp"
#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::acceptedLink;
using ::velquarin::testing::addMacBundle;
using ::velquarin::testing::kRejectedLink;
using ::velquarin::testing::RecordingPlatform;
using ::velquarin::testing::serviceTarget;

// Supplied by the build as a macro; startedArguments() compares it with the path that was really
// launched.
const std::string kOpenToolPath = VELQUARIN_EXPECTED_OPEN_TOOL;
const std::string kProgram = "/Applications/Launcher.app/Contents/MacOS/Launcher";
const std::string kProjector = "/Applications/Flash Player.app";

// Starts each test with no link on the command line and a projector at its usual place, so a test
// changes just what it is about.
class LauncherDelegateTest : public ::testing::Test {
 protected:
  LauncherDelegateTest() {
    platform.arguments = {kProgram};
    addMacBundle(platform, kProjector);
  }

  // The one process start, as the projector would see it.
  std::vector<std::string> startedArguments() const {
    // An EXPECT does not stop the function, and an ASSERT cannot be used in one that returns a
    // value, so the empty list needs its own way out before element 0 is read.
    EXPECT_EQ(platform.processRuns.size(), 1U);
    if (platform.processRuns.empty()) {
      return {};
    }
    EXPECT_EQ(platform.processRuns[0].launchPath, kOpenToolPath);
    return platform.processRuns[0].arguments;
  }

  // With the macOS open tool, -n asks for a new instance even when one is running, and what
  // follows --args is handed to the program instead of being opened as a document.
  static std::vector<std::string> startArgumentsFor(const std::string& target) {
    return {"-n", kProjector, "--args", target};
  }

  RecordingPlatform platform;
  // Must stay below `platform`, which it is built from. It is constructed before the fixture's
  // constructor body fills in the arguments, so the tests rely on the delegate reading them at
  // start-up and not on construction.
  LauncherDelegate delegate{platform, kMacProjectorProfile, kAppKitLaunchRules};
};

TEST_F(LauncherDelegateTest, WithoutALinkEndsWhenTheIdleCheckFires) {
  // The recorder writes the delay in nanoseconds, so two seconds appear below as 2000000000.
  EXPECT_EQ(kIdleTimeout, std::chrono::seconds(2));

  delegate.applicationDidFinishLaunching();

  const std::vector<std::string> scheduled = {"processArguments", "dispatchAfter 2000000000"};
  EXPECT_EQ(platform.calls, scheduled);
  ASSERT_EQ(platform.scheduledCalls.size(), 1U);
  EXPECT_EQ(platform.scheduledCalls[0].delay, kIdleTimeout);

  platform.fireScheduledCalls();
  const std::vector<std::string> ended = {"processArguments", "dispatchAfter 2000000000",
                                          "scheduled call", "terminate"};
  EXPECT_EQ(platform.calls, ended);
  EXPECT_TRUE(platform.alerts.empty());
}

TEST_F(LauncherDelegateTest, EmptyURLListChangesNothing) {
  delegate.applicationDidFinishLaunching();
  // An empty list has no first link to judge and must not count as a request, or the idle check
  // would leave the app running for good.
  delegate.applicationOpenURLs({});

  EXPECT_FALSE(delegate.didLaunchGame());
  const std::vector<std::string> scheduled = {"processArguments", "dispatchAfter 2000000000"};
  EXPECT_EQ(platform.calls, scheduled);

  platform.fireScheduledCalls();
  EXPECT_EQ(platform.calls.back(), "terminate");
}

TEST_F(LauncherDelegateTest, IdleCheckLeavesAStartedRequestAlone) {
  delegate.applicationDidFinishLaunching();
  delegate.applicationOpenURLs({acceptedLink()});
  ASSERT_EQ(platform.count("terminate"), 1U);

  // The request has already ended the app, so the record is cleared first: a second terminate from
  // the idle check would then stand out beside "scheduled call".
  platform.calls.clear();
  platform.fireScheduledCalls();
  EXPECT_EQ(platform.calls, std::vector<std::string>{"scheduled call"});
}

TEST_F(LauncherDelegateTest, RejectedFirstArgumentEndsAtOnceAndSilently) {
  // The empty string is an argument that is present, so it is refused like the other two; it does
  // not count as no link, which would schedule the idle check.
  for (const std::string& argument : {kRejectedLink, std::string("notalink"), std::string()}) {
    RecordingPlatform fresh;
    fresh.arguments = {kProgram, argument};
    addMacBundle(fresh, kProjector);
    LauncherDelegate launcher(fresh, kMacProjectorProfile, kAppKitLaunchRules);

    launcher.applicationDidFinishLaunching();

    // Stops the test on a wrong count, as calls[1] is read below.
    ASSERT_EQ(fresh.calls.size(), 3U) << "argument \"" << argument << "\"";
    EXPECT_EQ(fresh.calls.front(), "processArguments");
    EXPECT_TRUE(fresh.calls[1].starts_with("appendLauncherLog link recusado: ")) << fresh.calls[1];
    EXPECT_EQ(fresh.calls.back(), "terminate");
    EXPECT_TRUE(fresh.scheduledCalls.empty());
    EXPECT_FALSE(launcher.didLaunchGame());
  }
}

TEST_F(LauncherDelegateTest, AcceptedFirstArgumentIsHandledLikeAnEventLink) {
  platform.arguments = {kProgram, acceptedLink()};
  delegate.applicationDidFinishLaunching();

  RecordingPlatform byEvent;
  addMacBundle(byEvent, kProjector);
  LauncherDelegate eventDelegate(byEvent, kMacProjectorProfile, kAppKitLaunchRules);
  eventDelegate.applicationOpenURLs({acceptedLink()});

  EXPECT_EQ(startedArguments(), startArgumentsFor(serviceTarget()));
  EXPECT_TRUE(platform.scheduledCalls.empty());
  EXPECT_TRUE(delegate.didLaunchGame());
  // Apart from reading the arguments, both ways in must make the same calls in the same order, so
  // the event's record with "processArguments" put in front is the whole expectation.
  std::vector<std::string> expected = {"processArguments"};
  expected.insert(expected.end(), byEvent.calls.begin(), byEvent.calls.end());
  EXPECT_EQ(platform.calls, expected);
  EXPECT_EQ(platform.calls.back(), "terminate");
  EXPECT_EQ(platform.count("terminate"), 1U);
}

TEST_F(LauncherDelegateTest, ArgumentsAfterTheFirstAreIgnored) {
  platform.arguments = {kProgram, acceptedLink(), kRejectedLink, "notalink"};
  delegate.applicationDidFinishLaunching();
  EXPECT_EQ(startedArguments(), startArgumentsFor(serviceTarget()));
  EXPECT_EQ(platform.count("terminate"), 1U);

  RecordingPlatform rejectedFirst;
  // The reverse order: an accepted link in second place does not make up for a refused first one.
  rejectedFirst.arguments = {kProgram, kRejectedLink, acceptedLink()};
  addMacBundle(rejectedFirst, kProjector);
  LauncherDelegate second(rejectedFirst, kMacProjectorProfile, kAppKitLaunchRules);
  second.applicationDidFinishLaunching();
  const std::vector<std::string> ended = {
      "processArguments", "appendLauncherLog link recusado: target-host", "terminate"};
  EXPECT_EQ(rejectedFirst.calls, ended);
}

// The system may put switches of its own before the link: Launch Services' process serial number
// and "-Name value" pairs of the argument domain. The link is what remains first.
TEST_F(LauncherDelegateTest, SystemSwitchesBeforeTheLinkAreSkipped) {
  // The counts below tell the outcomes apart: started has one process run and one terminate,
  // endedAtOnce has just the terminate, and waited has one scheduled call and no terminate.
  enum class Outcome { started, endedAtOnce, waited };
  struct Case {
    std::vector<std::string> arguments;
    Outcome outcome;
  };
  const std::string good = acceptedLink();
  // "-psn_0_42" is skipped alone, any other switch together with the argument after it. In the
  // third case that drops one argument, then two, and leaves the accepted link first. In
  // {"-NSFoo", good} the link is dropped as the switch's value, so nothing remains and the app
  // waits for an event.
  const Case cases[] = {
      {{"-psn_0_42", good}, Outcome::started},
      {{"-NSDocumentRevisionsDebugMode", "YES", good}, Outcome::started},
      {{"-psn_0_42", "-ApplePersistenceIgnoreState", "YES", good, kRejectedLink}, Outcome::started},
      // Whatever remains first is the link, and the rest is ignored.
      {{"-psn_0_42", kRejectedLink, good}, Outcome::endedAtOnce},
      {{"-psn_0_42", "", good}, Outcome::endedAtOnce},
      {{"-NSFoo", "YES", "notalink"}, Outcome::endedAtOnce},
      // A switch's value is never the link, even one that would be accepted.
      {{"-NSFoo", good}, Outcome::waited},
      {{"-psn_0_42"}, Outcome::waited},
      {{"-NSFoo"}, Outcome::waited},
      {{"-psn_0_42", "-NSFoo", "YES"}, Outcome::waited},
  };
  for (const Case& c : cases) {
    RecordingPlatform fresh;
    fresh.arguments = {kProgram};
    fresh.arguments.insert(fresh.arguments.end(), c.arguments.begin(), c.arguments.end());
    addMacBundle(fresh, kProjector);
    LauncherDelegate launcher(fresh, kMacProjectorProfile, kAppKitLaunchRules);

    launcher.applicationDidFinishLaunching();

    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(fresh.processRuns.size(), c.outcome == Outcome::started ? 1U : 0U) << what;
    // The size was checked with an EXPECT, which lets the test go on, so the emptiness test guards
    // the index.
    if (c.outcome == Outcome::started && !fresh.processRuns.empty()) {
      EXPECT_EQ(fresh.processRuns[0].arguments, startArgumentsFor(serviceTarget())) << what;
    }
    EXPECT_EQ(fresh.scheduledCalls.size(), c.outcome == Outcome::waited ? 1U : 0U) << what;
    EXPECT_EQ(fresh.count("terminate"), c.outcome == Outcome::waited ? 0U : 1U) << what;
  }
}

TEST_F(LauncherDelegateTest, OnlyTheFirstURLCounts) {
  // Decodes to the same target with "?second=1" behind it, so starting the wrong link would show
  // in the arguments.
  const std::string secondLink = acceptedLink() + "%3Fsecond%3D1";
  delegate.applicationOpenURLs({acceptedLink(), secondLink});
  EXPECT_EQ(startedArguments(), startArgumentsFor(serviceTarget()));
  EXPECT_EQ(platform.count("terminate"), 1U);

  RecordingPlatform rejectedFirst;
  addMacBundle(rejectedFirst, kProjector);
  LauncherDelegate second(rejectedFirst, kMacProjectorProfile, kAppKitLaunchRules);
  second.applicationOpenURLs({kRejectedLink, acceptedLink()});
  const std::vector<std::string> ended = {"appendLauncherLog link recusado: target-host",
                                          "terminate"};
  EXPECT_EQ(rejectedFirst.calls, ended);
}

TEST_F(LauncherDelegateTest, TargetReachesTheProjectorAsTheLinkDecodesIt) {
  // The target's own query, escaped once more inside the link; its "%2F" must stay escaped.
  const std::string link = "velquarin-local://launch?target=https%3A%2F%2F" +
                           std::string(kServiceDomain) +
                           "%2Fspacemap%2Fpreloader.swf%3Fsid%3Dab%26lang%3Dpt%252Fbr";
  // Goes straight to the step that handles one link, without a URL list or start-up.
  delegate.openGame(link);

  // The link is decoded exactly once: %3F, %3D and %26 become "?", "=" and "&", while %252F
  // becomes %2F. A second decoding would turn that into a slash and change the query.
  EXPECT_EQ(startedArguments(), startArgumentsFor(serviceTarget("?sid=ab&lang=pt%2Fbr")));
}

TEST_F(LauncherDelegateTest, IdleCheckDuringThePickerDoesNotEndTheApp) {
  // With the projector gone from its usual place the delegate has to ask for one, and the panel's
  // answer names the bundle registered on the next line.
  platform.existingPaths.erase(kProjector);
  addMacBundle(platform, "/Users/u/Flash Player.app");
  // The hook runs while the panel is open, that is in the middle of the request. The delegate must
  // therefore mark the request as begun before it shows anything, or the idle check would end the
  // app under the user.
  platform.onOpenPanel = [this](const OpenPanelRequest&) {
    platform.fireScheduledCalls();  // the user takes longer than two seconds
    EXPECT_EQ(platform.count("terminate"), 0U);
    return OpenPanelResponse{1, {"/Users/u/Flash Player.app"}};
  };

  delegate.applicationDidFinishLaunching();
  delegate.applicationOpenURLs({acceptedLink()});

  // Shows that the idle check really fired during the panel; without this the test could pass with
  // nothing tried.
  ASSERT_EQ(platform.count("scheduled call"), 1U);
  EXPECT_EQ(platform.processRuns.size(), 1U);
  EXPECT_EQ(platform.count("terminate"), 1U);
  EXPECT_EQ(platform.calls.back(), "terminate");
}

TEST_F(LauncherDelegateTest, IdleCheckDuringTheMissingProjectorBoxDoesNotEndTheApp) {
  // No projector exists anywhere now, which brings up the box with buttons instead of a start.
  platform.existingPaths.clear();
  platform.onAlertWithButtons = [this](const AlertRequest& box) {
    platform.fireScheduledCalls();
    EXPECT_EQ(platform.count("terminate"), 0U);
    // Answers as a user who cancels: nothing is started, and the app ends once the box is closed.
    return box.cancelButton;
  };

  delegate.applicationDidFinishLaunching();
  delegate.applicationOpenURLs({acceptedLink()});

  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  EXPECT_EQ(platform.alertsWithButtons[0].messageText, "Flash Player não encontrado");
  EXPECT_EQ(platform.count("scheduled call"), 1U);
  EXPECT_TRUE(platform.processRuns.empty());
  EXPECT_EQ(platform.count("terminate"), 1U);
  EXPECT_EQ(platform.calls.back(), "terminate");
}

TEST_F(LauncherDelegateTest, IdleCheckWhileTheOpenToolIsWaitedForDoesNotEndTheApp) {
  // Fires the idle check inside the wait for the open tool, then reports that the tool exited with
  // status 1, so the failure box follows in the same request.
  platform.onRunProcess = [this](const RecordingPlatform::ProcessRunCall&) {
    platform.fireScheduledCalls();  // the event loop runs on during the wait
    EXPECT_EQ(platform.count("terminate"), 0U);
    ProcessRun failed;
    failed.end = ProcessRun::End::exited;
    failed.status = 1;
    failed.standardError = "refused\n";
    return failed;
  };
  platform.onAlertWithButtons = [](const AlertRequest& box) { return box.cancelButton; };

  delegate.applicationDidFinishLaunching();
  delegate.applicationOpenURLs({acceptedLink()});

  EXPECT_EQ(platform.count("scheduled call"), 1U);
  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  // The tool's error text ended in a newline, which must be gone from the box.
  EXPECT_TRUE(platform.alertsWithButtons[0].informativeText.ends_with("Detalhes: refused"));
  EXPECT_EQ(platform.count("terminate"), 1U);
  EXPECT_EQ(platform.calls.back(), "terminate");
}

TEST_F(LauncherDelegateTest, EventLinkBeforeStartUpFinishedIsHandledTheSameWay) {
  delegate.applicationOpenURLs({acceptedLink()});
  EXPECT_EQ(startedArguments(), startArgumentsFor(serviceTarget()));
  EXPECT_EQ(platform.calls.back(), "terminate");

  // Should the platform still report start-up, its idle check must not end the app twice.
  delegate.applicationDidFinishLaunching();
  // Fires whatever start-up may have scheduled; the terminate count has to stay at the one from
  // the link.
  platform.fireScheduledCalls();
  EXPECT_EQ(platform.count("terminate"), 1U);
}

// Where links come only on the command line, there is nothing to wait for: no link, a rejected
// link and (on Windows) anything but one argument all end at once, silently, starting nothing.
TEST(LaunchRules, CommandLineOnlyPlatformsEndAtOnceWithoutALink) {
  // There is no waited outcome as in the AppKit table: every case must end without a scheduled
  // call.
  enum class Outcome { started, endedAtOnce };
  struct Case {
    const char* platformName;
    const LaunchRules* rules;
    std::vector<std::string> arguments;
    Outcome outcome;
  };
  const std::string good = acceptedLink();
  // Linux takes the first argument and ignores the rest, so {good, "extra"} starts. Windows wants
  // exactly one, so {good, "--evil", "y"} starts nothing although its first argument is accepted.
  // System switches are not skipped here: "-psn_0_42" is itself judged as the link on Linux and is
  // one argument too many on Windows.
  const Case cases[] = {
      {"linux", &kLinuxLaunchRules, {}, Outcome::endedAtOnce},
      {"linux", &kLinuxLaunchRules, {good}, Outcome::started},
      {"linux", &kLinuxLaunchRules, {good, "extra"}, Outcome::started},
      {"linux", &kLinuxLaunchRules, {kRejectedLink}, Outcome::endedAtOnce},
      {"linux", &kLinuxLaunchRules, {"-psn_0_42"}, Outcome::endedAtOnce},
      {"windows", &kWindowsLaunchRules, {}, Outcome::endedAtOnce},
      {"windows", &kWindowsLaunchRules, {good}, Outcome::started},
      {"windows", &kWindowsLaunchRules, {kRejectedLink}, Outcome::endedAtOnce},
      // What a link holding a quote becomes once the system has put it into "%1".
      {"windows", &kWindowsLaunchRules, {good, "--evil", "y"}, Outcome::endedAtOnce},
      {"windows", &kWindowsLaunchRules, {"-psn_0_42", good}, Outcome::endedAtOnce},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    platform.arguments = {"/opt/velquarin/lib/velquarin/launcher/velquarin-launcher"};
    platform.arguments.insert(platform.arguments.end(), c.arguments.begin(), c.arguments.end());
    addMacBundle(platform, kProjector);
    // The same projector profile serves every case, so a difference in outcome comes from the
    // rules alone.
    LauncherDelegate launcher(platform, kMacProjectorProfile, *c.rules);

    launcher.applicationDidFinishLaunching();

    const std::string what = c.platformName + (" " + ::testing::PrintToString(c.arguments));
    EXPECT_EQ(platform.processRuns.size(), c.outcome == Outcome::started ? 1U : 0U) << what;
    EXPECT_TRUE(platform.scheduledCalls.empty()) << what;
    EXPECT_TRUE(platform.alerts.empty()) << what;
    EXPECT_EQ(platform.count("terminate"), 1U) << what;
    EXPECT_EQ(platform.calls.back(), "terminate") << what;
  }
}

TEST_F(LauncherDelegateTest, RejectedEventLinkEndsSilently) {
  delegate.applicationOpenURLs({kRejectedLink});

  // Start-up was never reported, so the record has no "processArguments" before the log line.
  const std::vector<std::string> ended = {"appendLauncherLog link recusado: target-host",
                                          "terminate"};
  EXPECT_EQ(platform.calls, ended);
  EXPECT_FALSE(delegate.didLaunchGame());
}

// A page must not be able to raise boxes, so a refused link stays silent on screen; where the
// platform keeps a log, it names the rule, never the link.
TEST(LaunchRules, ARefusedLinkLeavesTheRulesNameInTheLogAndNothingElse) {
  // Carries a query value of its own, so that comparing the whole log below also shows that no
  // part of the link was written to it.
  const std::string secret =
      "velquarin-local://launch?target=https%3A%2F%2Fevil.example%2F"
      "spacemap%2Fpreloader.swf%3Fsid%3Dsecret";
  // No projector is registered in this test: a refusal must come before the search for one, which
  // would otherwise raise a box or a panel.
  for (const LaunchRules* rules : {&kLinuxLaunchRules, &kWindowsLaunchRules}) {
    RecordingPlatform platform;
    platform.arguments = {"/x/velquarin-launcher", secret};
    LauncherDelegate launcher(platform, kLinuxProjectorProfile, *rules);

    launcher.applicationDidFinishLaunching();

    EXPECT_EQ(platform.launcherLog, std::vector<std::string>{"link recusado: target-host"});
    EXPECT_TRUE(platform.alerts.empty());
    EXPECT_TRUE(platform.alertsWithButtons.empty());
    EXPECT_TRUE(platform.openPanels.empty());
    EXPECT_EQ(platform.calls.back(), "terminate");
  }
  // Under the AppKit rules the link arrives as an event, and the log line must be the same.
  RecordingPlatform mac;
  LauncherDelegate launcher(mac, kMacProjectorProfile, kAppKitLaunchRules);
  launcher.applicationOpenURLs({secret});
  EXPECT_EQ(mac.launcherLog, std::vector<std::string>{"link recusado: target-host"});
  EXPECT_EQ(mac.calls.back(), "terminate");
}

}  // namespace
}  // namespace velquarin
