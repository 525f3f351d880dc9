#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform_services.hpp"

namespace velquarin {

// Starts the program with posix_spawn, exactly these arguments after its own path and no shell,
// in its own folder as the working folder, in a session of its own, with the launcher's
// environment, default signal handling, nothing blocked, standard input /dev/null, standard output
// and error into a new log at `logPath`, and no other open file. Watches it for at most `limit`;
// one still running then is left to run on. When it has ended, standardError holds the end of its
// output, and outputLog `logForUser` when it was kept in the log.
ProcessRun startAndWatchProcess(const std::string& program,
                                const std::vector<std::string>& arguments,
                                std::chrono::milliseconds limit, const std::string& logPath,
                                const std::string& logForUser = {});

// What a posix_spawn error means for a program at `program`.
ProcessRun::StartProblem startProblemOf(int error, const std::string& program);

// The same with the environment given ("NAME=VALUE" entries) instead of the launcher's, and
// `started`, when set, told the program's process id as soon as it runs, before the watch.
ProcessRun startAndWatchProcess(const std::string& program,
                                const std::vector<std::string>& arguments,
                                std::chrono::milliseconds limit, const std::string& logPath,
                                const std::string& logForUser,
                                const std::vector<std::string>& environment,
                                const std::function<void(pid_t)>& started);

}  // namespace velquarin
