#pragma once

#include <string>

namespace velquarin {

// The running executable's own path, symbolic links resolved, as the kernel knows it
// (/proc/self/exe), whatever the program was started as; empty when it cannot be read.
std::string runningExecutablePath();

}  // namespace velquarin
