#pragma once

#include <optional>
#include <string>

#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// Starts the projector on the target the profile's way, or tells the user why it cannot; ends the
// application either way.
void startProjector(PlatformServices& platform, const ProjectorProfile& profile,
                    const std::optional<std::string>& projector, const std::string& target);

}  // namespace velquarin
