#pragma once

#include <chrono>
#include <functional>

namespace velquarin::appkit {

// Runs the work once on the main thread after the delay, also while a modal panel is open.
void runOnMainThreadAfter(std::chrono::nanoseconds delay, std::function<void()> work);

}  // namespace velquarin::appkit
