#pragma once

#include <optional>
#include <string>
#include <string_view>

// The core speaks UTF-8, Win32 speaks UTF-16: the conversions at that border.
namespace velquarin::windows {

// None for text that is not well-formed UTF-8 (or holds a NUL, which no Win32 string can).
std::optional<std::wstring> toWide(std::string_view utf8);

// None for text that is not well-formed UTF-16, such as a file name with a lone surrogate: it
// could not be turned back into the same name.
std::optional<std::string> toUtf8(std::wstring_view utf16);

// Every lone surrogate becomes U+FFFD. For text that is only read, never handed back to Win32:
// the process's arguments (the validator accepts no U+FFFD, so such a link is rejected, yet still
// counts as an argument) and the system's messages.
std::string toUtf8Replacing(std::wstring_view utf16);

}  // namespace velquarin::windows
