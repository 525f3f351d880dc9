#include "platform/linux/interaction_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/private_folders.hpp"

namespace velquarin {

InteractionLock::InteractionLock(std::string path) : path_(std::move(path)) {}

InteractionLock::~InteractionLock() {
  if (fd_ >= 0) (void)::close(fd_);
}

bool InteractionLock::claim() {
  if (held_) return true;
  if (fd_ < 0) {
    if (path_.empty() || !makePrivateFolders(parentFolder(path_))) return true;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0) return true;
  }
  // The kernel lets go of it when the launcher ends, however it ends; the projector it starts is
  // given no copy of the descriptor.
  int result = 0;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return errno != EWOULDBLOCK;
  held_ = true;
  return true;
}

}  // namespace velquarin
