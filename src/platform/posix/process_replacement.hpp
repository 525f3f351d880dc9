#pragma once

#include <string>
#include <vector>

namespace velquarin::posix {

// Runs `program` in this process's place, with exactly `arguments` (element 0 its own name) and
// this environment, through no shell. Returns only when that could not be done, with errno's
// reason.
int replaceProcess(const std::string& program, std::vector<std::string> arguments);

}  // namespace velquarin::posix
