#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velquarin {

// The environment the projector starts with: the launcher's own, with the browser's activation
// token passed on so that the desktop lets the projector's window come to the front. The
// projector (GTK 2) reads only DESKTOP_STARTUP_ID, so it is set from XDG_ACTIVATION_TOKEN when
// missing. Once the launcher has shown a window, that window has used the browser's token up;
// then the fresh one the user-interface module made takes its place, or none is passed on.
std::vector<std::string> projectorEnvironment(const std::vector<std::string>& environment,
                                              bool windowShown,
                                              const std::optional<std::string>& freshToken);

// The process's own environment, entry by entry.
std::vector<std::string> currentEnvironment();

}  // namespace velquarin
