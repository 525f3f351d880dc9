/*
 * Gives a window the program's own icon and tries to bring it to the front, calling USER32 through
 * the table passed in, since the launcher doesn't import that DLL.
 */
#include "platform/windows/window_presence.hpp"

namespace velquarin::windows {

bool hasLauncherIcon() {
  // A null module name means the running program itself; the handle isn't counted and needs no
  // release.
  return FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kLauncherIconId),
                       RT_GROUP_ICON) != nullptr;
}

void showLauncherIcon(const UserFunctions& user, HWND window) {
  if (!hasLauncherIcon()) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Shared icons must not be destroyed by the caller, so the handles are passed on and not kept.
  const auto load = [&user, instance](int width, int height) {
    // Shared: the system keeps it, at the sizes it asks for itself.
    return reinterpret_cast<LPARAM>(user.LoadImageW(instance, MAKEINTRESOURCEW(kLauncherIconId),
                                                    IMAGE_ICON, width, height, LR_SHARED));
  };
  (void)user.SendMessageW(window, WM_SETICON, ICON_BIG,
                          load(user.GetSystemMetrics(SM_CXICON), user.GetSystemMetrics(SM_CYICON)));
  (void)user.SendMessageW(
      window, WM_SETICON, ICON_SMALL,
      load(user.GetSystemMetrics(SM_CXSMICON), user.GetSystemMetrics(SM_CYSMICON)));
}

void bringForward(const UserFunctions& user, HWND window) {
  if (user.SetForegroundWindow(window) != 0) return;
  FLASHWINFO flash{};
  flash.cbSize = sizeof(flash);
  flash.hwnd = window;
  flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
  (void)user.FlashWindowEx(&flash);
}

}  // namespace velquarin::windows
