#pragma once

#include <string>
#include <string_view>
#include <vector>

// The launcher's own command line, read so that what reaches the validator is exactly what the
// sender wrote. Registered as "<exe>" "%1", a link is pasted between two quotes as it comes, and a
// quote inside it changes how CommandLineToArgvW splits the line: `…?"target=…` comes out as one
// argument with the quote dropped, a link that looks fine. Plain text, no Win32: every character
// that matters is ASCII, so it reads the UTF-8 and the UTF-16 form alike.
namespace velquarin::windows {

// Element 0 is the program, taken as CommandLineToArgvW takes it (up to the next quote when it
// starts with one, else up to the first blank). Each argument after it must be written plainly:
// bare (no quote in it), or in one pair of quotes with no other quote inside and no backslash
// right before the closing one; arguments are separated by blanks (spaces and tabs). Read so,
// every argument is what CommandLineToArgvW gives as well. A line written any other way is not
// split: the text after the program, without the blanks around it, is its one argument. It then
// always holds a quote, which neither a link the validator accepts nor an option has, so it
// starts nothing.
std::vector<std::string> readLauncherCommandLine(std::string_view line);

}  // namespace velquarin::windows
