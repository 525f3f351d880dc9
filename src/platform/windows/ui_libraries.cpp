/*
 * Resolves functions from five system DLLs on first use, one table or single pointer per DLL. Each
 * public getter hands its cache slot and matching loader to once(), which runs the loader at most
 * one time and remembers the outcome. Callers get a pointer, or null when the DLL or a function
 * was missing.
 */
#include "platform/windows/ui_libraries.hpp"

#include "platform/windows/system_library.hpp"

namespace velquarin::windows {

namespace {

// Expects a local named `module`. The one name serves as both export string and member, so a
// table's member must be spelled exactly like the DLL's export.
#define VELQUARIN_RESOLVE(functions, name) resolveFunction(module, #name, (functions).name)

// The chain stops at the first missing function and can leave f half filled; once() then withholds
// the whole table.
bool loadUser(UserFunctions& f) {
  const HMODULE module = loadSystemLibrary(L"user32.dll");
  return module != nullptr && VELQUARIN_RESOLVE(f, CreateWindowExW) &&
         VELQUARIN_RESOLVE(f, DefWindowProcW) && VELQUARIN_RESOLVE(f, DestroyWindow) &&
         VELQUARIN_RESOLVE(f, FlashWindowEx) && VELQUARIN_RESOLVE(f, GetSystemMetrics) &&
         VELQUARIN_RESOLVE(f, LoadImageW) && VELQUARIN_RESOLVE(f, MessageBoxW) &&
         VELQUARIN_RESOLVE(f, RegisterClassExW) && VELQUARIN_RESOLVE(f, SendMessageW) &&
         VELQUARIN_RESOLVE(f, SetForegroundWindow) && VELQUARIN_RESOLVE(f, ShowWindow) &&
         VELQUARIN_RESOLVE(f, SystemParametersInfoW) && VELQUARIN_RESOLVE(f, UnregisterClassW);
}

bool loadCom(ComFunctions& f) {
  const HMODULE module = loadSystemLibrary(L"ole32.dll");
  return module != nullptr && VELQUARIN_RESOLVE(f, CoCreateInstance) &&
         VELQUARIN_RESOLVE(f, CoInitializeEx) && VELQUARIN_RESOLVE(f, CoTaskMemFree) &&
         VELQUARIN_RESOLVE(f, CoUninitialize);
}

bool loadShell(ShellFunctions& f) {
  const HMODULE module = loadSystemLibrary(L"shell32.dll");
  return module != nullptr && VELQUARIN_RESOLVE(f, SHCreateItemFromParsingName) &&
         VELQUARIN_RESOLVE(f, ShellExecuteExW) && VELQUARIN_RESOLVE(f, SHGetKnownFolderPath);
}

#undef VELQUARIN_RESOLVE

bool loadTaskDialog(TaskDialogFunction& function) {
  // The manifest's Common Controls 6 takes the place of System32's version 5 here.
  const HMODULE module = loadSystemLibrary(L"comctl32.dll");
  return module != nullptr && resolveFunction(module, "TaskDialogIndirect", function);
}

bool loadAssocQueryString(AssocQueryStringFunction& function) {
  const HMODULE module = loadSystemLibrary(L"shlwapi.dll");
  return module != nullptr && resolveFunction(module, "AssocQueryStringW", function);
}

}  // namespace

// Marked as tried before loading, so a failure is remembered too and not retried. Nothing here
// locks: first calls must not overlap. The pointer returned points into this object and must not
// outlive it.
template <typename Functions>
Functions* UiLibraries::once(Loaded<Functions>& loaded, bool (*load)(Functions&)) {
  if (!loaded.tried) {
    loaded.tried = true;
    loaded.usable = load(loaded.functions);
  }
  return loaded.usable ? &loaded.functions : nullptr;
}

const UserFunctions* UiLibraries::user() { return once(user_, loadUser); }

const ComFunctions* UiLibraries::com() { return once(com_, loadCom); }

const ShellFunctions* UiLibraries::shell() { return once(shell_, loadShell); }

TaskDialogFunction UiLibraries::taskDialog() {
  // Here the table is itself one function pointer, so it is copied out.
  const TaskDialogFunction* function = once(taskDialog_, loadTaskDialog);
  return function != nullptr ? *function : nullptr;
}

AssocQueryStringFunction UiLibraries::assocQueryString() {
  const AssocQueryStringFunction* function = once(assocQueryString_, loadAssocQueryString);
  return function != nullptr ? *function : nullptr;
}

}  // namespace velquarin::windows
