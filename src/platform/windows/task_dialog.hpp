#pragma once

#include <cstddef>

#include "platform/platform_services.hpp"
#include "platform/windows/ui_libraries.hpp"

namespace velquarin::windows {

// A task dialog titled "Velquarin": the message as its main instruction, the informative text as
// its content, the request's buttons in order, Return on the default button; the launcher's icon
// in it, on its title bar and on its taskbar button, and in front when it comes up (see
// bringForward). Escape and closing the box mean the request's cancel button. Returns the index
// chosen. Without Common Controls 6 it is a plain message box with the texts and OK, which
// answers the cancel button; with no box to be had at all, the cancel button without a box.
// `width` is that of the task dialog's text, in dialog units; 0 lets Windows choose.
std::size_t runTaskDialog(const AlertRequest& request, UiLibraries& libraries, unsigned width = 0);

// The same with the functions given; a null taskDialog shows the plain message box.
std::size_t runAlertBox(const AlertRequest& request, const UserFunctions& user,
                        TaskDialogFunction taskDialog, unsigned width = 0);

}  // namespace velquarin::windows
