/*
 * Delivers start-up, then sleeps until the earliest queued work is due and runs it, on the calling
 * thread. Work may queue more or end the loop.
 */
#include "platform/plain/plain_application.hpp"

#include <algorithm>
#include <thread>
#include <utility>

namespace velquarin {

int PlainApplication::run() {
  if (delegate_ != nullptr) delegate_->applicationDidFinishLaunching();
  while (!terminated_ && !delayed_.empty()) {
    // The earliest first; of two due at once, the one asked for first.
    const auto next =
        std::min_element(delayed_.begin(), delayed_.end(),
                         [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
    std::this_thread::sleep_until(next->due);
    // Taken out of the queue before it runs, because work that calls dispatchAfter may reallocate
    // the vector and invalidate the iterator.
    std::function<void()> work = std::move(next->work);
    delayed_.erase(next);
    work();
  }
  return exitStatus_;
}

void PlainApplication::dispatchAfter(std::chrono::nanoseconds delay, std::function<void()> work) {
  if (!work) return;
  delayed_.push_back({std::chrono::steady_clock::now() + delay, std::move(work)});
}

}  // namespace velquarin
