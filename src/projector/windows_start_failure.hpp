#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_services.hpp"

namespace velquarin {

// What the user is told about a Windows projector that did not start or ended at once: the
// launcher's own sentence for a missing DLL (0xC0000135), a program for another architecture
// (0xC000007B), a DLL that failed to start (0xC0000142), an access violation (0xC0000005) and a
// program that asks to run as administrator; otherwise the system's reason, the last line it
// wrote, or its exit code. None when it runs on.
std::optional<std::string> describeWindowsFailedStart(const ProcessRun& run, std::string_view name);

}  // namespace velquarin
