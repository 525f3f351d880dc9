#include "platform/windows/windows_files.hpp"

#include <optional>

#include "platform/windows/bounded_file_access.hpp"
#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

FileKind fileKindAtPath(const std::string& path) {
  const std::optional<std::wstring> wide = toWide(path);
  if (!wide || wide->empty()) return FileKind::missing;
  // A share that does not answer in time is as good as gone: the next place is tried instead.
  return fileKindWithin(*wide).value_or(FileKind::missing);
}

}  // namespace velquarin::windows
