#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// The user-defaults key of the projector the user picked.
inline constexpr std::string_view kProjectorPathKey = "FlashProjectorPath";

// The first of the profile's candidates that exists, or the user's pick when none does; none when
// the user does not pick a usable one.
std::optional<std::string> locateProjector(PlatformServices& platform,
                                           const ProjectorProfile& profile);

// How a turn of the picker ended.
struct ProjectorPick {
  enum class Outcome { picked, cancelled, unusable };
  Outcome outcome = Outcome::cancelled;
  std::string path;  // the pick, when picked
};

// Asks the user for a projector and remembers a pick the profile can use for the next run.
ProjectorPick pickProjector(PlatformServices& platform, const ProjectorProfile& profile);

// The same, for callers that treat a cancelled picker and an unusable pick alike.
std::optional<std::string> askUserForProjector(PlatformServices& platform,
                                               const ProjectorProfile& profile);

}  // namespace velquarin
