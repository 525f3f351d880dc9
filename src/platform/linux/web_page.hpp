#pragma once

#include <string>

namespace velquarin {

// Hands the address to the desktop's opener (gio open, else xdg-open) as one argument, no shell,
// and does not wait for it; false when neither could be started.
bool openWebPageInBrowser(const std::string& url);

}  // namespace velquarin
