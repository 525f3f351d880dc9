#pragma once

#include <string>
#include <string_view>

namespace velquarin {

// What the desktop opens velquarin-local links with, as `xdg-mime query default` says (the
// desktop entry's name), and whether that entry runs this executable.
struct LinkHandlerFacts {
  std::string desktopEntry;  // empty when none is registered or xdg-mime cannot be run
  bool runsThisExecutable = false;
};

LinkHandlerFacts findLinkHandler(const std::string& thisExecutable);

// The program an entry's Exec line runs: its first word, quoted by the Desktop Entry rules or not;
// empty when the text has no Exec line in its [Desktop Entry] group.
std::string desktopEntryProgram(std::string_view entryText);

}  // namespace velquarin
