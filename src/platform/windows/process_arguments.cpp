#include "platform/windows/process_arguments.hpp"

#include <windows.h>

#include <shellapi.h>

#include <cstddef>

#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

std::vector<std::string> commandLineArguments(const wchar_t* commandLine) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
  if (arguments == nullptr) return {};
  std::vector<std::string> utf8;
  utf8.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) utf8.push_back(toUtf8Replacing(arguments[i]));
  LocalFree(arguments);
  return utf8;
}

}  // namespace velquarin::windows
