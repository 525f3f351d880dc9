#pragma once

#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// The whole application on the given platform, with projectors found and started the profile's
// way: no Dock icon, one delegate, the event loop. The launcher ends inside the loop; should the
// loop return, so does this, with 0.
int runLauncher(PlatformServices& platform, const ProjectorProfile& profile);

}  // namespace velquarin
