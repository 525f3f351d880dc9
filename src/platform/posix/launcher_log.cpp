#include "platform/posix/launcher_log.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/plain/log_shortening.hpp"
#include "platform/posix/file_writes.hpp"
#include "platform/posix/posix_files.hpp"
#include "platform/posix/private_folders.hpp"

namespace velquarin {

namespace {

std::string timeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::array<char, 40> text{};
  if (::localtime_r(&now, &local) == nullptr ||
      std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S%z", &local) == 0) {
    return "?";
  }
  return text.data();
}

}  // namespace

LauncherLog::LauncherLog(std::string path, std::size_t mostBytes)
    : path_(std::move(path)), mostBytes_(mostBytes) {}

bool LauncherLog::append(std::string_view event) const {
  if (path_.empty() || !makePrivateFolders(parentFolder(path_))) return false;
  std::string line = timeNow() + " " + std::string(event) + "\n";
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
  }
  const int fd = ::open(path_.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return false;
  // Launchers started at once take turns, so that a shortening loses no other one's line.
  (void)::flock(fd, LOCK_EX);
  bool written = false;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size + line.size() > mostBytes_) {
      // Read through a second descriptor: this one is open for appending only.
      const int reader = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      const std::string old = reader >= 0 ? posix::readAt(reader, 0, size) : std::string();
      if (reader >= 0) (void)::close(reader);
      written = ::ftruncate(fd, 0) == 0 && posix::writeAll(fd, shortenedLog(old, line, mostBytes_));
    } else {
      written = posix::writeAll(fd, line);
    }
  }
  (void)::close(fd);
  return written;
}

}  // namespace velquarin
