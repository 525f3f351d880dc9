#include "platform/posix/posix_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace velquarin::posix {

FileKind fileKindAtPath(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return FileKind::missing;
  if (S_ISDIR(status.st_mode)) return FileKind::directory;
  if (!S_ISREG(status.st_mode)) return FileKind::other;
  // access() asks the kernel, which knows this user's groups and a root without execute bits.
  return ::access(path.c_str(), X_OK) == 0 ? FileKind::executableFile : FileKind::regularFile;
}

std::optional<std::string> readFileStart(const std::string& path, std::size_t most) {
  // O_NONBLOCK: a FIFO put in the file's place must not hold the launcher.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::optional<std::string> start;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    std::string bytes(most, '\0');
    std::size_t done = 0;
    bool failed = false;
    while (done < most) {
      const ssize_t got = ::read(fd, bytes.data() + done, most - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed = true;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (!failed) {
      bytes.resize(done);
      start = std::move(bytes);
    }
  }
  (void)::close(fd);
  return start;
}

std::string readAt(int fd, std::size_t offset, std::size_t size) {
  std::string text(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got =
        ::pread(fd, text.data() + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  return text;
}

ExecutablePermission makeExecutableForOwner(const std::string& path) {
  // Through one descriptor, so that the file checked is the file changed. O_NONBLOCK keeps a FIFO
  // put in its place from holding the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? ExecutablePermission::notAFile
                                               : ExecutablePermission::failed;
  }
  struct stat status {};
  ExecutablePermission result = ExecutablePermission::granted;
  if (::fstat(fd, &status) != 0) {
    result = ExecutablePermission::failed;
  } else if (!S_ISREG(status.st_mode)) {
    result = ExecutablePermission::notAFile;
  } else if (::fchmod(fd, (status.st_mode & 07777) | S_IXUSR) != 0) {
    result = errno == EPERM   ? ExecutablePermission::notPermitted
             : errno == EROFS ? ExecutablePermission::readOnly
                              : ExecutablePermission::failed;
  }
  (void)::close(fd);
  return result;
}

}  // namespace velquarin::posix
