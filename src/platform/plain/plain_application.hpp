#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "platform/platform_services.hpp"

namespace velquarin {

// The application object of a platform whose launcher has no event loop of its own (Linux,
// Windows): start-up is its one event, and delayed work runs in order on the one thread, also
// while a modal box waits, since the box's own loop runs inside the work that shows it.
class PlainApplication {
 public:
  void setDelegate(ApplicationDelegate& delegate) { delegate_ = &delegate; }
  // Delivers start-up, then runs delayed work as it falls due, until terminate() or until there
  // is none left. Returns the exit status set meanwhile (0 unless set).
  int run();
  void terminate() { terminated_ = true; }
  bool terminated() const { return terminated_; }
  void dispatchAfter(std::chrono::nanoseconds delay, std::function<void()> work);
  void setExitStatus(int status) { exitStatus_ = status; }

 private:
  struct Delayed {
    std::chrono::steady_clock::time_point due;
    std::function<void()> work;
  };

  ApplicationDelegate* delegate_ = nullptr;
  std::vector<Delayed> delayed_;
  bool terminated_ = false;
  int exitStatus_ = 0;
};

}  // namespace velquarin
