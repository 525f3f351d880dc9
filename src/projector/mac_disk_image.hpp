#pragma once

#include <string>
#include <string_view>

#include "platform/platform_services.hpp"

namespace velquarin {

// How an application bundle was taken out of a downloaded disk image or zip.
enum class BundleCopy {
  copied,
  notAnImage,  // hdiutil could not attach it, or ditto could not unpack the zip
  noBundle,    // it holds no bundle of that name
  copyFailed,  // ditto could not write the copy (a full disk, a folder not writable)
};

// Copies the bundle `bundleName` (such as "Flash Player.app") out of a .dmg or a .zip into
// `folder`, with the system's own tools run directly (no shell): a .dmg is attached read-only, not
// browsed nor opened, at `mountPoint` (a folder of the launcher's own), the bundle copied with
// ditto and the image detached on every way out; a .zip is unpacked with `ditto -x -k`. Plain, so
// that a pick from a disk image can share it.
BundleCopy copyBundleOut(PlatformServices& platform, const std::string& archive,
                         std::string_view bundleName, const std::string& folder,
                         const std::string& mountPoint);

inline constexpr std::string_view kHdiutil = "/usr/bin/hdiutil";
inline constexpr std::string_view kDitto = "/usr/bin/ditto";

}  // namespace velquarin
