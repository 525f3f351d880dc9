#include "platform/windows/command_line_reading.hpp"

#include <cstddef>
#include <optional>

namespace velquarin::windows {

namespace {

// Only spaces and tabs part a command line's words: a CR or a form feed belongs to one.
bool isSeparator(char c) { return c == ' ' || c == '\t'; }

std::string_view withoutSeparators(std::string_view text) {
  while (!text.empty() && isSeparator(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSeparator(text.back())) text.remove_suffix(1);
  return text;
}

// The arguments when every one is written plainly, else none.
std::optional<std::vector<std::string>> plainArguments(std::string_view rest) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  for (;;) {
    while (at < rest.size() && isSeparator(rest[at])) ++at;
    if (at == rest.size()) return arguments;
    if (rest[at] == '"') {
      const std::size_t close = rest.find('"', at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      const std::string_view inside = rest.substr(at + 1, close - at - 1);
      // Backslashes before a quote escape it, or are halved: the text would not be read as written.
      if (!inside.empty() && inside.back() == '\\') return std::nullopt;
      at = close + 1;
      if (at < rest.size() && !isSeparator(rest[at])) return std::nullopt;
      arguments.emplace_back(inside);
    } else {
      std::size_t end = at;
      while (end < rest.size() && !isSeparator(rest[end])) ++end;
      const std::string_view bare = rest.substr(at, end - at);
      if (bare.find('"') != std::string_view::npos) return std::nullopt;
      at = end;
      arguments.emplace_back(bare);
    }
  }
}

}  // namespace

std::vector<std::string> readLauncherCommandLine(std::string_view line) {
  std::size_t programEnd = 0;
  std::string_view program;
  std::string_view rest;
  if (!line.empty() && line.front() == '"') {
    const std::size_t close = line.find('"', 1);
    programEnd = close == std::string_view::npos ? line.size() : close;
    program = line.substr(1, programEnd - 1);
    rest = programEnd < line.size() ? line.substr(programEnd + 1) : std::string_view();
  } else {
    while (programEnd < line.size() && !isSeparator(line[programEnd])) ++programEnd;
    program = line.substr(0, programEnd);
    rest = line.substr(programEnd);
  }

  std::vector<std::string> arguments{std::string(program)};
  if (std::optional<std::vector<std::string>> plain = plainArguments(rest)) {
    for (std::string& argument : *plain) arguments.push_back(std::move(argument));
  } else {
    arguments.emplace_back(withoutSeparators(rest));
  }
  return arguments;
}

}  // namespace velquarin::windows
