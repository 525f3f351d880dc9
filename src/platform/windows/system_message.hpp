#pragma once

#include <cstdint>
#include <string>

namespace velquarin::windows {

// The system's own text for a Win32 error code, in the user's language, without its trailing line
// break, and with its inserts filled in: %1 with `insert` (the file the failing call was about;
// Windows writes "%1 is not a valid Win32 application."), any other insert with nothing, so that
// no "%N" ever shows. A plain "Erro N do Windows." where the system has no text.
std::string systemMessage(std::uint32_t error, const std::string& insert = {});

}  // namespace velquarin::windows
