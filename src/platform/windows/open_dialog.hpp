#pragma once

#include "platform/platform_services.hpp"
#include "platform/windows/com_apartment.hpp"
#include "platform/windows/ui_libraries.hpp"

namespace velquarin::windows {

// The shell's file-open dialog (IFileOpenDialog) for the request: its title as the window title,
// its message as text in the dialog, its file types as the one filter, opened in the user's
// Downloads folder when asked, owned by a PickerOwner. Result 1 with the picked paths on
// confirmation, 0 otherwise (also when COM or the dialog are not to be had, or a picked path is
// not well-formed UTF-16).
OpenPanelResponse runOpenDialog(UiLibraries& libraries, ComApartment& apartment,
                                const OpenPanelRequest& request);

}  // namespace velquarin::windows
