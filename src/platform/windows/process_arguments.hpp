#pragma once

#include <string>
#include <vector>

namespace velquarin::windows {

// The arguments of the launcher's command line in UTF-8, element 0 the program, read as
// readLauncherCommandLine does (a line with a quote out of place is one argument that starts
// nothing). Ill-formed UTF-16 is read as U+FFFD (see toUtf8Replacing), so such an argument still
// counts and can never be an accepted link.
std::vector<std::string> commandLineArguments(const wchar_t* commandLine);

}  // namespace velquarin::windows
