#pragma once

#include "app/launch_rules.hpp"
#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// The whole application on the given platform, with links taken the rules' way and projectors
// found and started the profile's way: no Dock icon, one delegate, the event loop. The launcher
// ends inside the loop; should the loop return, so does this, with the loop's exit status.
int runLauncher(PlatformServices& platform, const ProjectorProfile& profile,
                const LaunchRules& rules);

}  // namespace velquarin
