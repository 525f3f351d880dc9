/*
 * Runs a real PlainApplication with a scripted delegate that logs each callback. Each test sets
 * the delegate before run(), whose start-up callback queues work or ends the application. Exit
 * status, logged events and the order of finished work are checked once run() returns.
 */
#include "platform/plain/plain_application.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velquarin {
namespace {

using namespace std::chrono_literals;

// Writes what reaches it; start-up runs the script.
class ScriptedDelegate : public ApplicationDelegate {
 public:
  std::function<void()> onStart;
  std::vector<std::string> events;

  void applicationDidFinishLaunching() override {
    events.emplace_back("start");
    // The last test sets no script, and calling an empty std::function would throw.
    if (onStart) onStart();
  }
  void applicationOpenURLs(const std::vector<std::string>& /*urls*/) override {
    // Logged so that a stray delivery breaks the exact comparison of events.
    events.emplace_back("urls");
  }
};

TEST(PlainApplication, StartUpIsDeliveredOnceAndRunReturnsTheStatus) {
  PlainApplication application;
  ScriptedDelegate delegate;
  application.setDelegate(delegate);
  delegate.onStart = [&application] {
    application.setExitStatus(1);
    application.terminate();
  };

  EXPECT_EQ(application.run(), 1);
  EXPECT_EQ(delegate.events, std::vector<std::string>{"start"});
  EXPECT_TRUE(application.terminated());
}

TEST(PlainApplication, DelayedWorkRunsByItsDueTimeUntilTerminated) {
  PlainApplication application;
  ScriptedDelegate delegate;
  application.setDelegate(delegate);
  std::vector<std::string> ran;
  delegate.onStart = [&] {
    // Queued first but due last, so running in order of request would fail the test.
    application.dispatchAfter(30ms, [&] {
      ran.emplace_back("second");
      application.terminate();
    });
    application.dispatchAfter(10ms, [&] {
      ran.emplace_back("first");
      // Work may ask for more work; it runs in its turn.
      application.dispatchAfter(1ms, [&] { ran.emplace_back("nested"); });
    });
    // Still pending when terminate() comes at about 30 ms; running it would add a fourth entry.
    application.dispatchAfter(60ms, [&] { ran.emplace_back("after the end"); });
  };

  EXPECT_EQ(application.run(), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "nested", "second"}));
}

TEST(PlainApplication, WithoutDelayedWorkRunReturnsAfterStartUp) {
  PlainApplication application;
  ScriptedDelegate delegate;
  application.setDelegate(delegate);
  EXPECT_EQ(application.run(), 0);
  // run() came back because no work was left, not through terminate().
  EXPECT_FALSE(application.terminated());
}

}  // namespace
}  // namespace velquarin
