/*
 * Builds a command line from a program and its arguments, counting each run of backslashes until
 * what follows it decides how many to write.
 */
#include "platform/windows/command_line.hpp"

#include <cstddef>

namespace velquarin::windows {

std::string quoteCommandLineArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  // `a\"b`: one backslash is counted, and the quote makes it 2 * 1 + 1 = 3, so `"a\\\"b"` comes
  // out.
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them; then each stands for two.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // `a b\` ends in `\\"`, so the closing quote still closes.
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

std::string buildCommandLine(std::string_view program, const std::vector<std::string>& arguments) {
  std::string line = "\"";
  line += program;
  line += '"';
  for (const std::string& argument : arguments) {
    line += ' ';
    line += quoteCommandLineArgument(argument);
  }
  return line;
}

}  // namespace velquarin::windows
