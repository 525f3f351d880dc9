#pragma once

#include <cstdint>
#include <string>

namespace velquarin::windows {

// The system's own text for a Win32 error code, in the user's language, without its trailing line
// break; a plain "Erro N do Windows." where the system has none.
std::string systemMessage(std::uint32_t error);

}  // namespace velquarin::windows
