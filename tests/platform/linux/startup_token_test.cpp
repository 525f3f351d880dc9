// What the projector's environment says of the activation token, before and after the launcher
// has shown a window of its own.
#include "platform/linux/startup_token.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velquarin {
namespace {

// Checks projectorEnvironment against a table of environments, each with whether a window was
// shown and a fresh token or none. Before a window, XDG_ACTIVATION_TOKEN stays and also fills a
// DESKTOP_STARTUP_ID that is absent or empty. After one, the old values of both are dropped and
// only a fresh token takes their place, in both variables where WAYLAND_DISPLAY is set and
// otherwise in DESKTOP_STARTUP_ID alone.
struct Case {
  const char* what;
  std::vector<std::string> environment;
  bool windowShown;
  std::optional<std::string> freshToken;
  std::vector<std::string> expected;
};

TEST(StartupToken, TheBrowsersTokenIsPassedOnUntilAWindowHasUsedIt) {
  // The expected lists show the order too: DESKTOP_STARTUP_ID moves behind the variables passed
  // through, even when its own value is kept.
  const std::vector<Case> cases = {
      {"nothing to pass on", {"HOME=/h"}, false, std::nullopt, {"HOME=/h"}},
      {"Wayland's token, for a program that reads only DESKTOP_STARTUP_ID",
       {"XDG_ACTIVATION_TOKEN=t", "HOME=/h"},
       false,
       std::nullopt,
       {"XDG_ACTIVATION_TOKEN=t", "HOME=/h", "DESKTOP_STARTUP_ID=t"}},
      {"an id of its own is kept",
       {"DESKTOP_STARTUP_ID=s", "XDG_ACTIVATION_TOKEN=t"},
       false,
       std::nullopt,
       {"XDG_ACTIVATION_TOKEN=t", "DESKTOP_STARTUP_ID=s"}},
      {"an empty id is none",
       {"DESKTOP_STARTUP_ID=", "XDG_ACTIVATION_TOKEN=t"},
       false,
       std::nullopt,
       {"XDG_ACTIVATION_TOKEN=t", "DESKTOP_STARTUP_ID=t"}},
      {"a name that only begins like it is another variable",
       {"DESKTOP_STARTUP_ID_X=1", "XDG_ACTIVATION_TOKENS=2"},
       false,
       std::nullopt,
       {"DESKTOP_STARTUP_ID_X=1", "XDG_ACTIVATION_TOKENS=2"}},
      {"after a window on X11: the fresh id alone",
       {"XDG_ACTIVATION_TOKEN=t", "DESKTOP_STARTUP_ID=s", "HOME=/h"},
       true,
       "fresh_TIME42",
       {"HOME=/h", "DESKTOP_STARTUP_ID=fresh_TIME42"}},
      {"after a window on Wayland: the compositor's fresh token in both",
       {"WAYLAND_DISPLAY=wayland-0", "XDG_ACTIVATION_TOKEN=t"},
       true,
       "fresh",
       {"WAYLAND_DISPLAY=wayland-0", "DESKTOP_STARTUP_ID=fresh", "XDG_ACTIVATION_TOKEN=fresh"}},
      {"after a window, with no fresh token: none, never a used one",
       {"XDG_ACTIVATION_TOKEN=t", "HOME=/h"},
       true,
       std::nullopt,
       {"HOME=/h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Vectors compare element by element, so a changed order, a duplicate or a leftover entry
    // fails the case.
    EXPECT_EQ(projectorEnvironment(c.environment, c.windowShown, c.freshToken), c.expected);
  }
}

}  // namespace
}  // namespace velquarin
