#include "platform/windows/windows_files.hpp"

#include <optional>

#include "platform/windows/bounded_file_access.hpp"
#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

// A share that does not answer in time is as good as gone: the next place is tried instead, and a
// pick on it reads as a file that cannot be read.

FileKind fileKindAtPath(const std::string& path) {
  const std::optional<std::wstring> wide = toWide(path);
  if (!wide || wide->empty()) return FileKind::missing;
  return fileKindWithin(*wide).value_or(FileKind::missing);
}

std::optional<std::string> readFileStart(const std::string& path, std::size_t most) {
  const std::optional<std::wstring> wide = toWide(path);
  if (!wide || wide->empty()) return std::nullopt;
  return firstBytesWithin(*wide, most);
}

}  // namespace velquarin::windows
