#include "app/launch_rules.hpp"

#include "app/launch_arguments.hpp"

namespace velquarin {

const LaunchRules kAppKitLaunchRules = {.linkArgument = &launchLinkArgument,
                                        .waitsForLinkEvents = true};

const LaunchRules kLinuxLaunchRules = {.linkArgument = &launchLinkArgument,
                                       .waitsForLinkEvents = false};

const LaunchRules kWindowsLaunchRules = {.linkArgument = &soleLinkArgument,
                                         .waitsForLinkEvents = false};

}  // namespace velquarin
