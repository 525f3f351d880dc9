#pragma once

#include <string>

namespace velquarin::windows {

// The running executable's full path, however long.
std::wstring executablePath();

}  // namespace velquarin::windows
