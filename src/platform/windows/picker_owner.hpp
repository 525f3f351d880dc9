#pragma once

#include <windows.h>

#include "platform/windows/ui_libraries.hpp"

namespace velquarin::windows {

// The window the picker belongs to, for a launcher that has none: no size, at the middle of the
// screen, titled "Velquarin" with the launcher's icon. It is shown, not hidden: the shell gives a
// taskbar button to a window that is visible, and none to one owned by a hidden window, and the
// picker must be findable when the browser comes back in front of it. It is brought to the front
// (see bringForward) before the picker opens, which then comes up in front as the owner's.
class PickerOwner {
 public:
  explicit PickerOwner(const UserFunctions& user);
  PickerOwner(const PickerOwner&) = delete;
  PickerOwner& operator=(const PickerOwner&) = delete;
  ~PickerOwner();

  // None when it could not be made; the picker then has no owner.
  HWND window() const { return window_; }

 private:
  const UserFunctions& user_;
  ATOM class_ = 0;
  HWND window_ = nullptr;
};

}  // namespace velquarin::windows
