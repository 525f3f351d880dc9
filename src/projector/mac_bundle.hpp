#pragma once

#include <string>

#include "platform/platform_services.hpp"

namespace velquarin {

// What an application bundle is, by its Info.plist and its executable's Mach-O header.
enum class MacBundleCheck {
  application,       // this Mac runs it
  needsRosetta,      // Intel only, on an Apple silicon Mac without Rosetta
  notABundle,        // a folder without an Info.plist naming its executable
  noExecutable,      // the executable it names is not there, or cannot be read
  notAProgram,       // the executable is no Mach-O image
  ownBundle,         // the launcher itself, or a bundle of its own
  tooOld,            // only PowerPC or 32-bit Intel slices, which this macOS no longer runs
  appleSiliconOnly,  // only arm64, on an Intel Mac
};

// Judges the bundle at `path` on this Mac; asks nothing.
MacBundleCheck checkMacBundle(PlatformServices& platform, MacSystem& mac, const std::string& path);

// Where a bundle keeps its executable, by the name its Info.plist gives; empty for a name that is
// not a plain file name.
std::string bundleExecutablePath(const std::string& bundle, const std::string& executable);

}  // namespace velquarin
