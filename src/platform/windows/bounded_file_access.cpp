#include "platform/windows/bounded_file_access.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "platform/windows/wait_limit.hpp"

namespace velquarin::windows {

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The drive of "X:…", or of "\\?\X:…" and "\\.\X:…"; none for any other path.
std::optional<wchar_t> driveOf(const std::wstring& path) {
  std::size_t at = 0;
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) &&
      (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3])) {
    at = 4;
  }
  if (path.size() >= at + 2 && isDriveLetter(path[at]) && path[at + 1] == L':') return path[at];
  return std::nullopt;
}

struct Question {
  std::wstring path;
  std::function<void()> ask;
  std::atomic<bool> onLocalDisk{false};
};

DWORD WINAPI answer(void* parameter) {
  // The thread holds the question for as long as it runs, whether anyone still waits or not.
  const std::unique_ptr<std::shared_ptr<Question>> held(
      static_cast<std::shared_ptr<Question>*>(parameter));
  Question& question = **held;
  question.onLocalDisk = filePlace(question.path) == FilePlace::localDisk;
  question.ask();
  return 0;
}

}  // namespace

FilePlace filePlace(const std::wstring& path) {
  const std::optional<wchar_t> drive = driveOf(path);
  if (!drive) {
    // \\server\share and the namespaces; a relative path is on the current folder's drive.
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
      return FilePlace::elsewhere;
    }
  }
  const std::wstring root = drive ? std::wstring{*drive, L':', L'\\'} : std::wstring();
  switch (GetDriveTypeW(root.empty() ? nullptr : root.c_str())) {
    case DRIVE_REMOTE:
    case DRIVE_UNKNOWN:
      return FilePlace::elsewhere;
    default:
      // Fixed, removable, optical and RAM disks, and a drive that is not there (which answers at
      // once).
      return FilePlace::localDisk;
  }
}

bool askWithin(const std::wstring& path, std::function<void()> question,
               std::chrono::milliseconds limit) {
  auto shared = std::make_shared<Question>();
  shared->path = path;
  shared->ask = std::move(question);
  auto* parameter = new std::shared_ptr<Question>(shared);
  HANDLE thread = CreateThread(nullptr, 0, answer, parameter, 0, nullptr);
  if (thread == nullptr) {
    // Without a thread to spare, the answer is waited for here, as it always was.
    delete parameter;
    shared->ask();
    return true;
  }
  DWORD waited = WaitForSingleObject(thread, waitMilliseconds(limit));
  if (waited == WAIT_TIMEOUT && shared->onLocalDisk) waited = WaitForSingleObject(thread, INFINITE);
  if (waited != WAIT_OBJECT_0) {
    // Ends a wait for the network where Windows can; otherwise the thread ends with the process.
    (void)CancelSynchronousIo(thread);
  }
  CloseHandle(thread);
  return waited == WAIT_OBJECT_0;
}

std::optional<FileKind> fileKindWithin(const std::wstring& path, std::chrono::milliseconds limit) {
  auto kind = std::make_shared<FileKind>(FileKind::missing);
  const bool answered = askWithin(
      path,
      [path, kind] {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
          *kind = FileKind::missing;
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          *kind = FileKind::directory;
        } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
          *kind = FileKind::other;
        } else {
          *kind = FileKind::regularFile;
        }
      },
      limit);
  if (!answered) return std::nullopt;
  return *kind;
}

std::optional<std::string> firstBytesWithin(const std::wstring& path, std::size_t count,
                                            std::chrono::milliseconds limit) {
  auto bytes = std::make_shared<std::optional<std::string>>();
  const bool answered = askWithin(
      path,
      [path, count, bytes] {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        std::string read;
        if (GetFileType(file) == FILE_TYPE_DISK) {
          read.resize(std::min<std::size_t>(count, MAXDWORD));
          std::size_t filled = 0;
          bool failed = false;
          // A read may return fewer bytes than asked before the end of the file.
          while (filled < read.size()) {
            DWORD got = 0;
            if (ReadFile(file, read.data() + filled, static_cast<DWORD>(read.size() - filled), &got,
                         nullptr) == 0) {
              failed = true;
              break;
            }
            if (got == 0) break;
            filled += got;
          }
          read.resize(filled);
          if (!failed) *bytes = std::move(read);
        }
        CloseHandle(file);
      },
      limit);
  if (!answered) return std::nullopt;
  return *bytes;
}

}  // namespace velquarin::windows
