#pragma once

#include <functional>
#include <string>

#include "platform/windows/ui_libraries.hpp"

namespace velquarin::windows {

// What the progress window shows at one moment.
struct ProgressReading {
  bool ended = false;
  int permille = -1;  // below 0 while the size is unknown: the bar moves on its own
  std::wstring text;
};

// A task dialog with its progress bar under the title, the text below it and one cancel button,
// read from `poll` several times a second until it says the work ended. True when the user
// cancelled (the work is the caller's to stop). Without task dialogs it only waits for the end.
bool runProgressDialog(const std::wstring& title, const std::wstring& cancelLabel,
                       UiLibraries& libraries, const std::function<ProgressReading()>& poll);

}  // namespace velquarin::windows
