#pragma once

#include <memory>

#include "platform/platform_services.hpp"

namespace velquarin {

// The desktop services on AppKit and Foundation (GNUstep on Linux).
std::unique_ptr<PlatformServices> makeAppKitPlatform();

}  // namespace velquarin
