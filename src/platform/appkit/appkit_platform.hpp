#pragma once

#include <memory>

#include "platform/platform_services.hpp"

namespace velquarin {

// The desktop services on AppKit and Foundation (GNUstep on Linux).
std::unique_ptr<PlatformServices> makeAppKitPlatform();

// Returns once Foundation can read every process argument and environment variable; called first
// in main, with its argv, before anything reads them. Where the platform cannot read ill-formed
// UTF-8 (GNUstep) the program starts again with each ill-formed byte replaced by U+FFFD.
void makeProcessTextReadable(char** argv);

}  // namespace velquarin
