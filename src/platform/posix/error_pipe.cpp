/*
 * Collects a child's standard error without blocking: makeErrorPipe sets the pipe up, each drain()
 * adds what is waiting to text_, and take() trims that to its end and moves it out.
 */
#include "platform/posix/error_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

#include "platform/platform_services.hpp"

namespace velquarin::posix {

void ErrorTail::drain() {
  constexpr std::size_t kMostPerDrain = std::size_t{1} << 20;
  char buffer[16384];
  for (std::size_t taken = 0; taken < kMostPerDrain;) {
    const ssize_t got = ::read(readEnd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;  // nothing more for now, or every writer is gone
    text_.append(buffer, static_cast<std::size_t>(got));
    taken += static_cast<std::size_t>(got);
    // Letting the text grow to twice the limit spares a shift of the kept bytes on each read;
    // take() makes the last cut.
    if (text_.size() > 2 * kProcessErrorTailBytes) keepTail();
  }
}

std::string ErrorTail::take() {
  keepTail();
  return std::move(text_);
}

void ErrorTail::keepTail() {
  if (text_.size() > kProcessErrorTailBytes) {
    text_.erase(0, text_.size() - kProcessErrorTailBytes);
  }
}

bool makeErrorPipe(int (&ends)[2]) {
  if (::pipe(ends) != 0) return false;
  for (const int end : ends) (void)::fcntl(end, F_SETFD, FD_CLOEXEC);
  (void)::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  return true;
}

}  // namespace velquarin::posix
