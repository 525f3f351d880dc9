#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/launcher_options.hpp"

namespace velquarin {

// How a link reaches the launcher on a platform: where it stands among the process arguments, and
// whether the system may still hand one over after start-up.
struct LaunchRules {
  // The link among the process arguments (element 0 is the program), or none.
  std::optional<std::string> (*linkArgument)(const std::vector<std::string>& arguments) = nullptr;
  // Without a link on the command line the launcher waits this long for one from the system, or,
  // where none can come, ends at once.
  bool waitsForLinkEvents = false;
  // The options taken as the one argument (with its link, for --check-link), in the order the
  // help lists them; none where options are not taken.
  std::span<const LauncherOption> options;
  // Whether each refused link adds a line to the launcher's log.
  bool logsRefusals = false;
};

// macOS: links come on the command line or as URL events, after the system's launch-time switches;
// an option comes first, as Launch Services never passes an argument starting with "--".
extern const LaunchRules kAppKitLaunchRules;

// Linux: the desktop entry's %u, on the command line only.
extern const LaunchRules kLinuxLaunchRules;

// Windows: the scheme's "%1", as the one argument after the program.
extern const LaunchRules kWindowsLaunchRules;

}  // namespace velquarin
