/*
 * Repeats write() until a buffer is used up, and flushes a folder through a descriptor opened for
 * that alone.
 */
#include "platform/posix/file_writes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velquarin::posix {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure, or the loop could repeat it forever.
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

bool syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  (void)::close(fd);
  return synced;
}

}  // namespace velquarin::posix
