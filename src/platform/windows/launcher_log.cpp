/*
 * Adds one timestamped line at a time to a size-limited text log that several launcher processes
 * may write to. LauncherLog::append builds the finished line first, then opens the file and hands
 * both to appendLocked, which locks, checks and measures the file in that order, so no other
 * launcher can change the size it decides by. While there is room the line goes to the end;
 * otherwise the old text is read back, the file emptied and the result of shortenedLog written.
 * Failing to open, lock or write the log comes back as false.
 */
#include "platform/windows/launcher_log.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/plain/log_shortening.hpp"

namespace velquarin::windows {

namespace {

// Continues after a short write from the byte where it stopped. A write that succeeds with zero
// bytes counts as a failure, as the loop would otherwise never end.
bool writeAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wrote = 0;
    // The cap of 1 MiB a call keeps the size within a DWORD: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20U));
    if (WriteFile(file, bytes.data(), chunk, &wrote, nullptr) == 0 || wrote == 0) return false;
    bytes.remove_prefix(wrote);
  }
  return true;
}

// Gives fewer than `size` bytes when the file ends early; nullopt means that a seek or a read
// failed.
std::optional<std::string> readFromStart(HANDLE file, std::size_t size) {
  LARGE_INTEGER start{};
  if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN) == 0) return std::nullopt;
  std::string text(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    DWORD got = 0;
    if (ReadFile(file, text.data() + done, static_cast<DWORD>(size - done), &got, nullptr) == 0) {
      return std::nullopt;
    }
    if (got == 0) break;
    done += got;
  }
  text.resize(done);
  return text;
}

// The folder holding the file; made when missing (its parent, the user's local application data,
// is there).
bool makeFolderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return true;
  const std::wstring folder = path.substr(0, separator);
  return CreateDirectoryW(folder.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Holds a lock on the whole file while it lives: other launchers' appends wait for it.
class WholeFileLock {
 public:
  explicit WholeFileLock(HANDLE file) : file_(file) {
    locked_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &range_) != 0;
  }
  ~WholeFileLock() {
    if (locked_) (void)UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &range_);
  }
  WholeFileLock(const WholeFileLock&) = delete;
  WholeFileLock& operator=(const WholeFileLock&) = delete;
  bool locked() const { return locked_; }

 private:
  HANDLE file_;
  // All zero, so the range starts at byte 0; unlocking must name the same range as locking did.
  OVERLAPPED range_{};
  bool locked_ = false;
};

// Appends the line to the open log, or rewrites it as its newer half and the line where the line
// would take it past `mostBytes`.
bool appendLocked(HANDLE file, const std::string& line, std::size_t mostBytes) {
  const WholeFileLock lock(file);
  BY_HANDLE_FILE_INFORMATION information{};
  LARGE_INTEGER size{};
  if (!lock.locked() || GetFileType(file) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(file, &information) == 0 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      GetFileSizeEx(file, &size) == 0) {
    return false;
  }
  const auto bytes = static_cast<std::size_t>(size.QuadPart);
  LARGE_INTEGER none{};
  // With a limit of 65536 and 65500 bytes in the log, a line of 36 bytes is still appended and one
  // of 37 causes a rewrite.
  if (bytes + line.size() <= mostBytes) {
    return SetFilePointerEx(file, none, nullptr, FILE_END) != 0 && writeAll(file, line);
  }
  // Read before SetEndOfFile cuts the file at byte 0, or there would be nothing left to keep. Text
  // that cannot be read counts as empty.
  const std::optional<std::string> old = readFromStart(file, bytes);
  return SetFilePointerEx(file, none, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file) != 0 &&
         writeAll(file, shortenedLog(old.value_or(std::string()), line, mostBytes));
}

}  // namespace

std::string localTimeNow() {
  FILETIME utc{};
  FILETIME local{};
  SYSTEMTIME time{};
  GetSystemTimeAsFileTime(&utc);
  if (FileTimeToLocalFileTime(&utc, &local) == 0 || FileTimeToSystemTime(&local, &time) == 0) {
    return "?";
  }
  const auto ticks = [](const FILETIME& t) {
    return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32U) |
                                  t.dwLowDateTime);
  };
  constexpr long long kTicksPerMinute = 600'000'000;  // of 100 ns
  // Signed, so a local time behind UTC comes out negative: -210 minutes is printed as '-', then
  // 210 / 60 = 03 and 210 % 60 = 30, "-0330".
  const auto offset = static_cast<int>((ticks(local) - ticks(utc)) / kTicksPerMinute);
  const int distance = std::abs(offset);
  std::array<char, 40> text{};
  (void)std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d%c%02d%02d",
                      int{time.wYear}, int{time.wMonth}, int{time.wDay}, int{time.wHour},
                      int{time.wMinute}, int{time.wSecond}, offset < 0 ? '-' : '+', distance / 60,
                      distance % 60);
  return text.data();
}

bool LauncherLog::append(std::string_view event) const {
  if (path_.empty() || !makeFolderOf(path_)) return false;
  std::string line = localTimeNow() + " " + std::string(event);
  // Done before the line's own ending is added, so an event can never begin a second entry.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  line += "\r\n";
  // The link itself, not its target: a log that is a link somewhere else is not written through.
  HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // The lock inside is released on return, while the handle it needs is still open.
  const bool written = appendLocked(file, line, mostBytes_);
  CloseHandle(file);
  return written;
}

}  // namespace velquarin::windows
