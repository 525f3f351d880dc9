#pragma once

#include "platform/platform_services.hpp"

namespace velquarin {

// The whole application on the given platform: no Dock icon, one delegate, the event loop. The
// launcher ends inside the loop; should the loop return, so does this, with 0.
int runLauncher(PlatformServices& platform);

}  // namespace velquarin
