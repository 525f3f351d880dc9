#pragma once

#include <string>

#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// A usable pick, kept where it lasts. One in a passing place (Downloads, which players clean, a
// temporary folder, removable or read-only media) is copied into the profile's player folder, and
// the copy, judged again, is what is started and remembered; others stay where they are. A copy
// that cannot be made or used is refused with what to do.
PickExamination keepPick(PlatformServices& platform, const ProjectorProfile& profile,
                         const std::string& path);

}  // namespace velquarin
