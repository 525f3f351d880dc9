#include "platform/windows/module_path.hpp"

#include <windows.h>

namespace velquarin::windows {

std::wstring executablePath() {
  // MAX_PATH first; a long path fills the buffer, which then doubles, up to the 32767 units a
  // Windows path can have.
  for (DWORD size = MAX_PATH; size <= 65536; size *= 2) {
    std::wstring path(size, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
    if (length == 0) return {};
    if (length < size) {
      path.resize(length);
      return path;
    }
  }
  return {};
}

}  // namespace velquarin::windows
