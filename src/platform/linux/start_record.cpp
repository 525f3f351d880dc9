#include "platform/linux/start_record.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/plain/start_record_text.hpp"
#include "platform/posix/file_writes.hpp"
#include "platform/posix/posix_files.hpp"
#include "platform/posix/private_folders.hpp"

namespace velquarin {

namespace {

constexpr std::size_t kMostRecordBytes = 256;

std::uint64_t bootMilliseconds() {
  timespec now{};
  (void)::clock_gettime(CLOCK_BOOTTIME, &now);
  constexpr std::uint64_t kMsPerSecond = 1000;
  constexpr std::uint64_t kNsPerMs = 1000000;
  return static_cast<std::uint64_t>(now.tv_sec) * kMsPerSecond +
         static_cast<std::uint64_t>(now.tv_nsec) / kNsPerMs;
}

struct Recorded {
  std::uint64_t digest = 0;
  pid_t pid = 0;
  std::uint64_t startTicks = 0;
  std::uint64_t startedAtMs = 0;
};

std::optional<Recorded> readRecord(int fd) {
  std::string text(kMostRecordBytes, '\0');
  const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
  if (got <= 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(got));
  std::array<std::uint64_t, 4> numbers{};
  constexpr std::uint64_t kMostPid = 1U << 22U;  // the kernel's pid_max can be no larger
  if (!readRecordNumbers(text, numbers) || numbers[1] == 0 || numbers[1] > kMostPid) {
    return std::nullopt;
  }
  return Recorded{.digest = numbers[0],
                  .pid = static_cast<pid_t>(numbers[1]),
                  .startTicks = numbers[2],
                  .startedAtMs = numbers[3]};
}

bool lockWithin(int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::optional<std::uint64_t> processStartTicks(pid_t pid) {
  constexpr std::size_t kMostStatBytes = 4096;
  const std::optional<std::string> stat =
      posix::readFileStart("/proc/" + std::to_string(pid) + "/stat", kMostStatBytes);
  if (!stat) return std::nullopt;
  // The name in parentheses may hold blanks and parentheses of its own: the fields follow the
  // last one. Field 3 is the state, field 22 the start.
  const std::size_t close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(*stat).substr(close + 1);
  constexpr int kStartField = 22;
  int field = 2;
  std::uint64_t start = 0;
  while (!rest.empty()) {
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    const std::size_t end = rest.find(' ');
    const std::string_view value = rest.substr(0, end);
    ++field;
    if (field == 3 && (value == "Z" || value == "X")) return std::nullopt;
    if (field == kStartField) {
      for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        start = start * 10 + static_cast<std::uint64_t>(c - '0');
      }
      return start;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

StartRecord::StartRecord(std::string path) : path_(std::move(path)) {}

StartRecord::~StartRecord() {
  if (fd_ >= 0) (void)::close(fd_);
}

bool StartRecord::claim(const std::string& target, std::chrono::milliseconds within) {
  release();
  if (fd_ < 0) {
    if (path_.empty() || !makePrivateFolders(parentFolder(path_))) return true;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return true;
  }
  // A launcher stuck between its claim and its start holds no one up for long.
  constexpr std::chrono::seconds kMostWait{2};
  if (!lockWithin(fd_, kMostWait)) return true;
  const std::uint64_t digest = targetDigest(target);
  if (const std::optional<Recorded> recorded = readRecord(fd_)) {
    const auto age = static_cast<std::int64_t>(bootMilliseconds() - recorded->startedAtMs);
    if (recorded->digest == digest && age >= 0 && age < within.count() &&
        processStartTicks(recorded->pid) == recorded->startTicks) {
      (void)::flock(fd_, LOCK_UN);
      return false;
    }
  }
  claimed_ = digest;
  return true;
}

void StartRecord::record(pid_t pid) {
  if (!claimed_ || fd_ < 0) return;
  const std::optional<std::uint64_t> start = processStartTicks(pid);
  if (start) {
    std::array<char, kMostRecordBytes> line{};
    const int length =
        std::snprintf(line.data(), line.size(), "%016" PRIx64 " %jd %" PRIu64 " %" PRIu64 "\n",
                      *claimed_, static_cast<intmax_t>(pid), *start, bootMilliseconds());
    if (length > 0 && ::ftruncate(fd_, 0) == 0) {
      (void)::lseek(fd_, 0, SEEK_SET);
      (void)posix::writeAll(fd_, std::string_view(line.data(), static_cast<std::size_t>(length)));
    }
  }
  release();
}

void StartRecord::release() {
  if (!claimed_) return;
  claimed_.reset();
  if (fd_ >= 0) (void)::flock(fd_, LOCK_UN);
}

}  // namespace velquarin
