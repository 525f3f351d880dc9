/*
 * Fills in one constant set of launch rules per platform; the three differ just in how they read
 * the link from the arguments and in whether the launcher waits for a later link event.
 */
#include "app/launch_rules.hpp"

#include <array>

#include "app/launch_arguments.hpp"

namespace velquarin {

namespace {

// The rule sets hold a span over this array, not a copy, so it needs static storage. Its order is
// the order of the help's lines.
constexpr std::array kEveryOption = {
    LauncherOption::help,
    LauncherOption::version,
    LauncherOption::chooseProjector,
    LauncherOption::forgetProjector,
    LauncherOption::checkLink,
    LauncherOption::status,
};

}  // namespace

const LaunchRules kAppKitLaunchRules = {.linkArgument = &launchLinkArgument,
                                        .waitsForLinkEvents = true,
                                        .options = kEveryOption,
                                        .logsRefusals = true};

const LaunchRules kLinuxLaunchRules = {.linkArgument = &launchLinkArgument,
                                       .waitsForLinkEvents = false,
                                       .options = kEveryOption,
                                       .logsRefusals = true};

const LaunchRules kWindowsLaunchRules = {.linkArgument = &soleLinkArgument,
                                         .waitsForLinkEvents = false,
                                         .options = kEveryOption,
                                         .logsRefusals = true};

}  // namespace velquarin
