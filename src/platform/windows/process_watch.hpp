#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform_services.hpp"

namespace velquarin::windows {

// What the shared code can say in its own words about a start that failed with this Win32 error
// (a missing file, one being written, no memory, no access, one that asks to run as
// administrator); unknown for the rest, which keep the system's sentence.
ProcessRun::StartProblem startProblemOf(std::uint32_t error);

// Starts the program at this full path (no search path is tried) with exactly these arguments,
// in its own folder, handing it no handle of ours, and waits at most `limit` for it to end. A
// start that fails gives the system's reason with the program's file name in it. Its
// standard error is not read: a Windows projector is a GUI program without one.
// `started`, when set, is given the process's handle as soon as it runs, before the watch.
ProcessRun startAndWatchProcess(const std::string& program,
                                const std::vector<std::string>& arguments,
                                std::chrono::milliseconds limit,
                                const std::function<void(void* process)>& started = {});

}  // namespace velquarin::windows
