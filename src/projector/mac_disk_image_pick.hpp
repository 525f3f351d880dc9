#pragma once

#include <string>

#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// A picked disk image that holds one application: on the user's word it is attached read-only,
// the application judged and copied to where the launcher looks, and the image detached again,
// whatever happened.
PickExamination examineDiskImagePick(PlatformServices& platform, const ProjectorProfile& profile,
                                     const std::string& image);

}  // namespace velquarin
