#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/platform_services.hpp"

namespace velquarin::windows {

// Starts the program at this full path (no search path is tried) with exactly these arguments,
// in its own folder, handing it no handle of ours, and waits at most `limit` for it to end. Its
// standard error is not read: a Windows projector is a GUI program without one.
ProcessRun startAndWatchProcess(const std::string& program,
                                const std::vector<std::string>& arguments,
                                std::chrono::milliseconds limit);

}  // namespace velquarin::windows
