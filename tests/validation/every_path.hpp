#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "validation/launch_link_on_path.hpp"
#include "validation/local_targets.hpp"
#include "validation/scan_path.hpp"
#include "verdict_log.hpp"

namespace velquarin::testing {

// The verdict on a link, the rule it names included, held to be the same with every scan path
// forced as with the one the launcher picks (and logged for the WebAssembly build's agreement).
inline LaunchVerdict validateOnEveryPath(std::string_view link) {
  LaunchVerdict verdict = validateLaunchLink(link);
  logVerdict(link, verdict);
  for (const ScanPath path : availableScanPaths()) {
    const LaunchVerdict forced = validateLaunchLink(link, path);
    const auto shown = [&] { return ::testing::PrintToString(link.substr(0, 160)); };
    EXPECT_EQ(forced.accepted, verdict.accepted) << nameOf(path) << " path, link " << shown();
    EXPECT_EQ(forced.target, verdict.target) << nameOf(path) << " path, link " << shown();
    EXPECT_EQ(forced.refusedBy, verdict.refusedBy) << nameOf(path) << " path, link " << shown();
  }
  return verdict;
}

// Whether a link that the rules accept got this build's verdict: accepted, or, where the build
// takes no target on the player's own network (VELQUARIN_LOCAL_TARGETS=OFF) and `local` says the
// target is one, refused by target-local.
inline ::testing::AssertionResult isAcceptedHere(const LaunchVerdict& verdict, bool local) {
  const LinkRule expected = local && !kAcceptsLocalTargets ? LinkRule::targetLocal : LinkRule::none;
  if (verdict.refusedBy == expected && verdict.accepted == (expected == LinkRule::none)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "refused by " << linkRuleName(verdict.refusedBy)
                                       << ", expected " << linkRuleName(expected);
}

}  // namespace velquarin::testing
