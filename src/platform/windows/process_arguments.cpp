#include "platform/windows/process_arguments.hpp"

#include "platform/windows/command_line_reading.hpp"
#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

// Read by the launcher itself, not CommandLineToArgvW: that one drops a link's stray quotes, and
// lives in SHELL32, which the launcher loads only for a box or the picker.
std::vector<std::string> commandLineArguments(const wchar_t* commandLine) {
  return readLauncherCommandLine(toUtf8Replacing(commandLine));
}

}  // namespace velquarin::windows
