#pragma once

#include <string>

namespace velquarin {

// The executable of the application bundle at `bundlePath`, as the bundle's own description
// names it (Contents/MacOS/… on macOS, Name.app/Name on GNUstep); empty when there is none.
std::string bundleExecutablePath(const std::string& bundlePath);

}  // namespace velquarin
