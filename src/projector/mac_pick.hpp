#pragma once

#include <string>

#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// Where the launcher keeps a copy of a projector picked where it cannot stay (a disk image,
// Downloads): beside the launcher, or in the user's own Applications folder.
inline constexpr std::string_view kMacBundledProjector = "player/Flash Player.app";
inline constexpr std::string_view kMacUserProjector =
    "Applications/Velquarin/player/Flash Player.app";

// Judges a pick on the Mac by what it is: an application this Mac runs, or a refusal that says
// what it is and what to do.
PickExamination examineMacPick(PlatformServices& platform, const ProjectorProfile& profile,
                               const std::string& path);

// Judges an application bundle; one that passes is used where it is, or its copy when `copy`.
PickExamination examineMacBundle(PlatformServices& platform, const ProjectorProfile& profile,
                                 const std::string& path, bool copy);

}  // namespace velquarin
