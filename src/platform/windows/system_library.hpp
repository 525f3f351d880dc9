#pragma once

#include <windows.h>

namespace velquarin::windows {

// From System32 alone, whatever the process's search order: never a DLL planted beside the
// launcher, in the working folder or in PATH.
inline HMODULE loadSystemLibrary(const wchar_t* name) {
  return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

template <typename Function>
bool resolveFunction(HMODULE module, const char* name, Function& function) {
  FARPROC address = GetProcAddress(module, name);
  // Through void (*)(), the one function type any other may be cast from and back to.
  function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
  return address != nullptr;
}

}  // namespace velquarin::windows
