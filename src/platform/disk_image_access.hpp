#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velquarin {

// Disk images opened where only the launcher looks, for a projector to be copied off them
// (macOS, where the projector comes as a .dmg).
class DiskImageAccess {
 public:
  virtual ~DiskImageAccess() = default;

  // Attaches the image read-only, hidden from the Finder, on a mount point of the launcher's own;
  // none when that could not be done.
  virtual std::optional<std::string> attachDiskImage(const std::string& image) = 0;
  // The application bundles at the top of a folder, as full paths, in name order.
  virtual std::vector<std::string> applicationsIn(const std::string& folder) = 0;
  // Detaches what attachDiskImage attached, and removes its mount point.
  virtual void detachDiskImage(const std::string& mountPoint) = 0;
};

}  // namespace velquarin
