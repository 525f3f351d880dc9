#include "platform/windows/windows_files.hpp"

#include <windows.h>

#include <optional>

#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

FileKind fileKindAtPath(const std::string& path) {
  const std::optional<std::wstring> wide = toWide(path);
  if (!wide || wide->empty()) return FileKind::missing;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::missing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::other;
  return FileKind::regularFile;
}

}  // namespace velquarin::windows
