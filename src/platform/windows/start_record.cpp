/*
 * Keeps a target from being started again shortly after a start that is still running. claim()
 * takes a named mutex, checks the file's record against the new target and remembers its digest;
 * record() writes the started process under that digest and lets go. The mutex spans both calls,
 * or two launchers could each read the old record and both start. An unreadable record, an empty
 * path or a mutex not had in time does not by itself refuse a claim.
 */
#include "platform/windows/start_record.hpp"

#include <windows.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/plain/start_record_text.hpp"

namespace velquarin::windows {

namespace {

constexpr DWORD kMostRecordBytes = 128;
constexpr const wchar_t* kMutexName = L"Local\\VelquarinProjectorStart";

struct Recorded {
  std::uint64_t digest = 0;
  DWORD pid = 0;
  std::uint64_t created = 0;  // 100 ns since 1601, as FILETIME counts
};

std::uint64_t fromFileTime(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32U) | time.dwLowDateTime;
}

std::optional<std::uint64_t> creationOf(HANDLE process) {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (GetProcessTimes(process, &created, &exited, &kernel, &user) == 0) return std::nullopt;
  return fromFileTime(created);
}

std::optional<Recorded> readRecord(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::array<char, kMostRecordBytes + 1> text{};
  DWORD got = 0;
  const BOOL read = ReadFile(file, text.data(), kMostRecordBytes, &got, nullptr);
  CloseHandle(file);
  if (read == 0 || got == 0) return std::nullopt;
  std::array<std::uint64_t, 3> numbers{};
  // The process id must fit a DWORD before the cast, or 4294967297 would become 1 and name another
  // process.
  if (!readRecordNumbers(std::string_view(text.data(), got), numbers) || numbers[1] > MAXDWORD) {
    return std::nullopt;
  }
  return Recorded{
      .digest = numbers[0], .pid = static_cast<DWORD>(numbers[1]), .created = numbers[2]};
}

// Whether the recorded process still runs, is the one recorded, and was created within the time.
bool isRecentAndRunning(const Recorded& recorded, std::chrono::milliseconds within) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, recorded.pid);
  if (process == nullptr) return false;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) != 0 && code == STILL_ACTIVE;
  const std::optional<std::uint64_t> created = creationOf(process);
  CloseHandle(process);
  // An unreadable creation time is an empty optional, which differs from any recorded number, so
  // past this line created has a value.
  if (!running || created != recorded.created) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  constexpr std::uint64_t kTicksPerMs = 10000;
  const std::uint64_t current = fromFileTime(now);
  // A `within` of 5000 ms allows 50000000 ticks. A clock set back to before the creation counts as
  // not recent, tested first so that the unsigned subtraction cannot wrap.
  return current >= *created &&
         current - *created < static_cast<std::uint64_t>(within.count()) * kTicksPerMs;
}

void writeRecord(const std::wstring& path, const Recorded& recorded) {
  // Makes the last folder only, so its parent has to exist.
  const std::size_t separator = path.find_last_of(L'\\');
  if (separator != std::wstring::npos) {
    (void)CreateDirectoryW(path.substr(0, separator).c_str(), nullptr);
  }
  std::array<char, kMostRecordBytes> line{};
  // At most 16, 10 and 20 digits, two spaces and a line break: 49 characters, well within the
  // buffer.
  const int length =
      std::snprintf(line.data(), line.size(), "%016" PRIx64 " %lu %" PRIu64 "\n", recorded.digest,
                    static_cast<unsigned long>(recorded.pid), recorded.created);
  if (length <= 0) return;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  (void)WriteFile(file, line.data(), static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

StartRecord::StartRecord(std::wstring path) : path_(std::move(path)) {}

StartRecord::~StartRecord() {
  release();
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool StartRecord::claim(const std::string& target, std::chrono::milliseconds within) {
  // A thread can take a mutex it already owns once more and would then have to release it twice,
  // so an earlier claim is dropped first.
  release();
  if (path_.empty()) return true;
  if (mutex_ == nullptr) mutex_ = CreateMutexW(nullptr, FALSE, kMutexName);
  // A launcher stuck between its claim and its start holds no one up for long.
  constexpr DWORD kMostWaitMs = 2000;
  if (mutex_ != nullptr) {
    const DWORD waited = WaitForSingleObject(mutex_, kMostWaitMs);
    // An abandoned mutex is owned too: its last holder ended without releasing it. After a timeout
    // the claim goes on without it.
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  const std::uint64_t digest = targetDigest(target);
  if (const std::optional<Recorded> recorded = readRecord(path_)) {
    if (recorded->digest == digest && isRecentAndRunning(*recorded, within)) {
      release();
      return false;
    }
  }
  claimed_ = digest;
  return true;
}

void StartRecord::record(void* process) {
  if (claimed_) {
    // Without a creation time the old record stays, as a later claim could not tell this process
    // from a reused id.
    if (const std::optional<std::uint64_t> created = creationOf(process)) {
      writeRecord(path_, {.digest = *claimed_, .pid = GetProcessId(process), .created = *created});
    }
  }
  release();
}

// Has to run on the thread that claimed, since only a mutex's owner can release it. With nothing
// held it just clears the claim.
void StartRecord::release() {
  claimed_.reset();
  if (held_ && mutex_ != nullptr) ReleaseMutex(mutex_);
  held_ = false;
}

}  // namespace velquarin::windows
