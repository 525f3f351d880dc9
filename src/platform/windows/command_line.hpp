#pragma once

#include <string>
#include <string_view>
#include <vector>

// A Windows program gets one command-line string, which its runtime (or CommandLineToArgvW) splits
// into arguments again. These functions write that string so that the split gives back exactly
// the arguments given. Plain text, no Win32: it works the same on the UTF-8 and the UTF-16 form,
// since every character that matters is ASCII.
namespace velquarin::windows {

// One argument as the splitter reads it back: as it is when it holds no blank or quote and is
// not empty; otherwise in quotes, with every quote escaped and the backslashes in front of a quote
// or of the closing quote doubled.
std::string quoteCommandLineArgument(std::string_view argument);

// The program (argument 0, which the splitter takes up to the next quote, without escapes) in
// quotes, then each argument quoted as above, separated by spaces. A program path holding a quote
// cannot be written so; Windows paths never hold one.
std::string buildCommandLine(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace velquarin::windows
