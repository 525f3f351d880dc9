#include "platform/linux/start_log.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/posix/posix_files.hpp"
#include "platform/posix/private_folders.hpp"

namespace velquarin {

namespace {

constexpr off_t kMostInMemory = off_t{256} * 1024;

int makeLog(const std::string& path) {
  if (path.empty() || !makePrivateFolders(parentFolder(path))) return -1;
  std::string temporary = path + ".XXXXXX";
  // Read back after the projector ends, so open for reading too; 0600 like every file mkostemp
  // makes: a projector may log addresses and session tokens.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    (void)::unlink(temporary.c_str());
    (void)::close(fd);
    return -1;
  }
  return fd;
}

// The projector holds the file in memory for as long as it runs, the whole game long: its size is
// fixed and sealed, so that a chatty projector's writes past it fail instead of taking memory.
int makeBoundedMemoryFile() {
  const int fd = ::memfd_create("velquarin-projector-output", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (::ftruncate(fd, kMostInMemory) != 0 ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    (void)::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

StartLog::StartLog(const std::string& path) : fd_(makeLog(path)), kept_(fd_ >= 0) {
  if (fd_ < 0) {
    fd_ = makeBoundedMemoryFile();
    inMemory_ = fd_ >= 0;
  }
  if (fd_ < 0) fd_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

StartLog::~StartLog() {
  if (fd_ >= 0) (void)::close(fd_);
}

std::string StartLog::tail(std::size_t most) const {
  struct stat status {};
  if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return {};
  // The file in memory has its full size from the start; what was written ends at the offset the
  // projector's descriptors share with this one.
  const off_t written = inMemory_ ? ::lseek(fd_, 0, SEEK_CUR) : status.st_size;
  if (written < 0) return {};
  const auto size = static_cast<std::size_t>(written);
  const std::size_t start = size > most ? size - most : 0;
  return posix::readAt(fd_, start, size - start);
}

}  // namespace velquarin
