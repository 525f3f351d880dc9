#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// The user-defaults key of the projector the user picked.
inline constexpr std::string_view kProjectorPathKey = "FlashProjectorPath";

// A projector to start, and whether the user has just picked it (so that it is still to be
// remembered, where the profile remembers a pick only once it has started).
struct LocatedProjector {
  std::string path;
  bool picked = false;
};

// The first of the profile's candidates that may be started, or the user's pick when there is
// none; none when the user does not pick a usable one.
std::optional<LocatedProjector> locateProjector(PlatformServices& platform,
                                                const ProjectorProfile& profile);

// The first candidate that may be started, without asking the user.
std::optional<std::string> findProjector(PlatformServices& platform,
                                         const ProjectorProfile& profile);

// Where the profile's first bundled projector goes on this machine; empty when it has none.
std::string firstBundledPath(PlatformServices& platform, const ProjectorProfile& profile);

// The same, for the user to read.
std::string firstBundledPlace(PlatformServices& platform, const ProjectorProfile& profile);

// How a turn of the picker ended.
struct ProjectorPick {
  enum class Outcome {
    picked,
    cancelled,
    unusable,
    notShown,       // the platform could show no picker
    downloadAsked,  // a refused pick's box asked for the build's download instead
  };
  Outcome outcome = Outcome::cancelled;
  std::string path;  // the pick, when picked
};

// Asks the user for a projector until a pick can be used, the user gives up, or declines a
// question about it. A refused pick is explained in a box that leads back to the picker. Where
// the profile remembers a pick at once, a usable one is remembered for the next run.
ProjectorPick pickProjector(PlatformServices& platform, const ProjectorProfile& profile);

// Judges a path given for the projector, as a pick is judged (and copied where a pick would be),
// without the picker: a refusal is told in a box, and a question may still be asked. Nothing is
// remembered here.
ProjectorPick examineGivenProjector(PlatformServices& platform, const ProjectorProfile& profile,
                                    const std::string& path);

// A path written for the user: the home folder as "~".
std::string pathForUser(PlatformServices& platform, const std::string& path);

}  // namespace velquarin
