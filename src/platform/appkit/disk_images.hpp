#pragma once

#include <memory>

#include "platform/disk_image_access.hpp"

namespace velquarin::appkit {

// Disk images through the system's hdiutil.
std::unique_ptr<DiskImageAccess> makeDiskImages();

}  // namespace velquarin::appkit
