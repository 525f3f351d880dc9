#pragma once

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

// The system DLLs behind the boxes and the picker: USER32, COMCTL32, ole32 and SHELL32, and the
// shell's own reading of associations (SHLWAPI) and folders, which only --status and the launcher's
// log need. The launcher imports none of them: loaded at start they were most of its start-up
// (Common Controls 6 and COM above all), on a link that starts the projector at once and shows
// nothing. They are loaded here, from System32 only (or, for Common Controls 6, from the
// side-by-side copy the manifest names), the first time a box, the picker or one of those must
// show, as the Linux launcher loads GTK.
namespace velquarin::windows {

// Each member is the function of that name.
struct UserFunctions {
  decltype(&::CreateWindowExW) CreateWindowExW = nullptr;
  decltype(&::DefWindowProcW) DefWindowProcW = nullptr;
  decltype(&::DestroyWindow) DestroyWindow = nullptr;
  decltype(&::FlashWindowEx) FlashWindowEx = nullptr;
  decltype(&::GetSystemMetrics) GetSystemMetrics = nullptr;
  decltype(&::LoadImageW) LoadImageW = nullptr;
  decltype(&::MessageBoxW) MessageBoxW = nullptr;
  decltype(&::RegisterClassExW) RegisterClassExW = nullptr;
  decltype(&::SendMessageW) SendMessageW = nullptr;
  decltype(&::SetForegroundWindow) SetForegroundWindow = nullptr;
  decltype(&::ShowWindow) ShowWindow = nullptr;
  decltype(&::SystemParametersInfoW) SystemParametersInfoW = nullptr;
  decltype(&::UnregisterClassW) UnregisterClassW = nullptr;
};

struct ComFunctions {
  decltype(&::CoCreateInstance) CoCreateInstance = nullptr;
  decltype(&::CoInitializeEx) CoInitializeEx = nullptr;
  decltype(&::CoTaskMemFree) CoTaskMemFree = nullptr;
  decltype(&::CoUninitialize) CoUninitialize = nullptr;
};

struct ShellFunctions {
  decltype(&::SHCreateItemFromParsingName) SHCreateItemFromParsingName = nullptr;
  decltype(&::ShellExecuteExW) ShellExecuteExW = nullptr;
  decltype(&::SHGetKnownFolderPath) SHGetKnownFolderPath = nullptr;
};

using TaskDialogFunction = decltype(&::TaskDialogIndirect);
using AssocQueryStringFunction = decltype(&::AssocQueryStringW);

// Loads each DLL on the first call that needs it, and keeps it for the life of the process.
class UiLibraries {
 public:
  // None when the DLL or one of its functions could not be had.
  const UserFunctions* user();
  const ComFunctions* com();
  const ShellFunctions* shell();
  // TaskDialogIndirect, which only Common Controls 6 has: none in a program without the manifest
  // that asks for it, where boxes fall back to MessageBoxW.
  TaskDialogFunction taskDialog();
  AssocQueryStringFunction assocQueryString();

 private:
  template <typename Functions>
  struct Loaded {
    bool tried = false;
    bool usable = false;
    Functions functions;
  };
  template <typename Functions>
  static Functions* once(Loaded<Functions>& loaded, bool (*load)(Functions&));

  Loaded<UserFunctions> user_;
  Loaded<ComFunctions> com_;
  Loaded<ShellFunctions> shell_;
  Loaded<TaskDialogFunction> taskDialog_;
  Loaded<AssocQueryStringFunction> assocQueryString_;
};

}  // namespace velquarin::windows
