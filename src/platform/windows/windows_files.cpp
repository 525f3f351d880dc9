#include "platform/windows/windows_files.hpp"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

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

std::optional<std::string> readFileStart(const std::string& path, std::size_t most) {
  const std::optional<std::wstring> wide = toWide(path);
  if (!wide || wide->empty()) return std::nullopt;
  const HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> start;
  if (GetFileType(file) == FILE_TYPE_DISK) {
    std::string bytes(most, '\0');
    std::size_t done = 0;
    bool failed = false;
    while (done < most) {
      DWORD got = 0;
      const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(most - done, 1U << 20U));
      if (ReadFile(file, bytes.data() + done, wanted, &got, nullptr) == 0) {
        failed = true;
        break;
      }
      if (got == 0) break;
      done += got;
    }
    if (!failed) {
      bytes.resize(done);
      start = std::move(bytes);
    }
  }
  CloseHandle(file);
  return start;
}

}  // namespace velquarin::windows
