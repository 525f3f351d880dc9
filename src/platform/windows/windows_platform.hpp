#pragma once

#include <memory>

#include "platform/platform_services.hpp"

namespace velquarin {

// The platform of the Windows launcher: Win32 and the shell's dialogs, settings in the registry.
std::unique_ptr<PlatformServices> makeWindowsPlatform();

}  // namespace velquarin
