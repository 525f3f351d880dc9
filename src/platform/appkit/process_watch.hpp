#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/platform_services.hpp"

namespace velquarin::appkit {

// Starts the program with NSTask and waits for it up to the limit while the application's events
// and timers go on; what it wrote last to standard error is kept.
ProcessRun runTask(const std::string& launchPath, const std::vector<std::string>& arguments,
                   std::chrono::milliseconds limit);

}  // namespace velquarin::appkit
