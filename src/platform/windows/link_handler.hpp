#pragma once

#include <string>
#include <string_view>

#include "platform/windows/ui_libraries.hpp"

namespace velquarin::windows {

// What the shell runs for a link of a scheme, and whether that is a given program.
struct LinkHandlerFacts {
  std::wstring command;  // as the shell reads it; empty when no program is registered
  bool runsProgram = false;
};

// Asked of the shell itself (AssocQueryStringW, the scheme as a protocol): the user's choice in
// Settings first, then the classes that Windows merges from HKCU\Software\Classes and
// HKLM\Software\Classes, as the shell does when it opens a link.
LinkHandlerFacts findLinkHandler(UiLibraries& libraries, const std::wstring& scheme,
                                 const std::wstring& program);

// The program a shell command runs: the text in its first pair of quotes, or up to its first
// blank.
std::wstring commandProgram(std::wstring_view command);

// Whether two paths name the same file: equal when written out in full, ignoring case, or the
// same file of the same volume.
bool isSameFile(const std::wstring& one, const std::wstring& other);

}  // namespace velquarin::windows
