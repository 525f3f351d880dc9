#pragma once

#include <string>
#include <vector>

namespace velquarin::windows {

// The arguments of a command line as CommandLineToArgvW splits it, in UTF-8, element 0 the
// program. Ill-formed UTF-16 in an argument is read as U+FFFD (see toUtf8Replacing), so the
// argument still counts and can never be an accepted link.
std::vector<std::string> commandLineArguments(const wchar_t* commandLine);

}  // namespace velquarin::windows
