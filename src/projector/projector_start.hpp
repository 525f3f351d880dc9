#pragma once

#include <optional>
#include <string>

#include "platform/platform_services.hpp"

namespace velquarin {

// Starts the projector on the target, or tells the user why it cannot; ends the application
// either way.
void startProjector(PlatformServices& platform, const std::optional<std::string>& projector,
                    const std::string& target);

}  // namespace velquarin
