#include "platform/posix/launcher_log.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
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

// Whether the open file is still the one at the path: another launcher may have replaced it while
// this one waited for the lock.
bool isAtPath(const struct stat& opened, const std::string& path) {
  struct stat now {};
  return ::lstat(path.c_str(), &now) == 0 && now.st_dev == opened.st_dev &&
         now.st_ino == opened.st_ino;
}

// A new file with these contents renamed over the log: a file with another name too (a hard link
// to one of the user's files) is never written, only unlinked from the log's name.
bool replaceLog(const std::string& path, std::string_view contents) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // 0600
  if (fd < 0) return false;
  const bool written = posix::writeAll(fd, contents);
  if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    (void)::unlink(temporary.c_str());
    return false;
  }
  return true;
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
  // A few turns at most: each one that finds the log replaced lets another launcher's line in.
  constexpr int kMostTurns = 8;
  for (int turn = 0; turn < kMostTurns; ++turn) {
    const int fd = ::open(path_.c_str(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return false;
    // Launchers started at once take turns, so that a shortening loses no other one's line.
    (void)::flock(fd, LOCK_EX);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      (void)::close(fd);
      return false;
    }
    if (!isAtPath(status, path_)) {
      (void)::close(fd);
      continue;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    bool written = false;
    if (status.st_nlink > 1) {
      written = replaceLog(path_, line);
    } else if (size + line.size() > mostBytes_) {
      written = replaceLog(path_, shortenedLog(posix::readAt(fd, 0, size), line, mostBytes_));
    } else {
      written = posix::writeAll(fd, line);
    }
    (void)::close(fd);
    return written;
  }
  return false;
}

}  // namespace velquarin
