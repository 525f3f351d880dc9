#pragma once

#include <windows.h>

#include "platform/windows/ui_libraries.hpp"

// What makes a box or the picker findable for a launcher that has no window of its own: the
// launcher's icon on it, and the front of the screen.
namespace velquarin::windows {

// The launcher's icon, the first in its resources (as in its .rc), where the program has one.
inline constexpr WORD kLauncherIconId = 1;
bool hasLauncherIcon();

// The launcher's icon as the window's big and small icon: its taskbar button, title bar and
// Alt+Tab. Nothing where the program has no icon.
void showLauncherIcon(const UserFunctions& user, HWND window);

// Asks for the foreground. Windows grants it to a program started by the program in front (a
// browser handing over a link, Explorer) and refuses it otherwise; then the window's taskbar
// button flashes until the user comes to it.
void bringForward(const UserFunctions& user, HWND window);

}  // namespace velquarin::windows
