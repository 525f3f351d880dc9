#include "platform/linux/program_copy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/posix/descriptor.hpp"
#include "platform/posix/file_writes.hpp"
#include "platform/posix/private_folders.hpp"

namespace velquarin {

namespace {

bool copyData(int from, int to) {
  constexpr std::size_t kChunk = 65536;
  std::array<char, kChunk> buffer{};
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!posix::writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      return false;
    }
  }
}

using posix::Descriptor;

}  // namespace

bool copyProgramForUser(const std::string& source, const std::string& destination) {
  if (destination.empty() || destination.front() != '/') return false;
  const Descriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (from.get() < 0 || ::fstat(from.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  const std::string folder = parentFolder(destination);
  if (!makePrivateFolders(folder)) return false;
  std::string temporary = destination + ".XXXXXX";
  const int to = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (to < 0) return false;
  bool done = copyData(from.get(), to) && ::fchmod(to, 0755) == 0 && ::fsync(to) == 0;
  done = ::close(to) == 0 && done;
  if (!done || std::rename(temporary.c_str(), destination.c_str()) != 0) {
    (void)::unlink(temporary.c_str());
    return false;
  }
  (void)posix::syncFolder(folder);
  return true;
}

}  // namespace velquarin
