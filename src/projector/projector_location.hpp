#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_services.hpp"

namespace velquarin {

// The user-defaults key of the projector the user picked.
inline constexpr std::string_view kProjectorPathKey = "FlashProjectorPath";

// The first projector candidate that exists, or the user's pick when none does; none when the
// user does not pick a usable one.
std::optional<std::string> locateProjector(PlatformServices& platform);

// Asks the user for a projector and remembers an acceptable pick for the next run.
std::optional<std::string> askUserForProjector(PlatformServices& platform);

}  // namespace velquarin
