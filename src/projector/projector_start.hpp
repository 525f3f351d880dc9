#pragma once

#include <optional>
#include <string>

#include "platform/platform_services.hpp"
#include "projector/projector_location.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// Starts the projector on the target the profile's way, or tells the user why it cannot; ends the
// application either way. A projector the user has just picked is remembered as the profile says.
void startProjector(PlatformServices& platform, const ProjectorProfile& profile,
                    const std::optional<LocatedProjector>& located, const std::string& target);

}  // namespace velquarin
