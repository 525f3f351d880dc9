#include "platform/linux/executable_path.hpp"

#include <unistd.h>

#include <vector>

namespace velquarin {

std::string runningExecutablePath() {
  // readlink does not say whether it had to cut the path; a buffer it did not fill did not.
  for (std::size_t size = 256; size <= std::size_t{1} << 20; size *= 4) {
    std::vector<char> buffer(size);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
  }
  return {};
}

}  // namespace velquarin
