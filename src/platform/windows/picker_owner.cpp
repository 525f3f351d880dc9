/*
 * Makes the visible, zero-size window that owns the picker, and removes it afterwards. The window
 * gets its icon and is shown before it is brought forward; if the class or the window cannot be
 * made, window_ stays null.
 */
#include "platform/windows/picker_owner.hpp"

#include "platform/windows/window_presence.hpp"

namespace velquarin::windows {

namespace {

constexpr const wchar_t* kClassName = L"VelquarinPickerOwner";

}  // namespace

PickerOwner::PickerOwner(const UserFunctions& user) : user_(user) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = user.DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClassName;
  class_ = user.RegisterClassExW(&windowClass);
  // A class registered earlier serves as well; class_ is then 0, so the destructor does not
  // unregister it.
  if (class_ == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;

  RECT workArea{};
  if (user.SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0) == 0) {
    workArea = {0, 0, user.GetSystemMetrics(SM_CXSCREEN), user.GetSystemMetrics(SM_CYSCREEN)};
  }
  window_ = user.CreateWindowExW(
      WS_EX_APPWINDOW, kClassName, L"Velquarin", WS_POPUP, (workArea.left + workArea.right) / 2,
      (workArea.top + workArea.bottom) / 2, 0, 0, nullptr, nullptr, instance, nullptr);
  if (window_ == nullptr) return;
  showLauncherIcon(user, window_);
  (void)user.ShowWindow(window_, SW_SHOW);
  bringForward(user, window_);
}

PickerOwner::~PickerOwner() {
  // The window goes first: Windows refuses to unregister a class that still has a window.
  if (window_ != nullptr) (void)user_.DestroyWindow(window_);
  if (class_ != 0) (void)user_.UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
}

}  // namespace velquarin::windows
