#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace velquarin::windows {

// A limit as the Win32 waits take it. INFINITE is a value of its own; anything up to just below it
// is a real limit.
inline DWORD waitMilliseconds(std::chrono::milliseconds limit) {
  constexpr auto kLongest = std::chrono::milliseconds(INFINITE - 1);
  return static_cast<DWORD>(std::clamp(limit, std::chrono::milliseconds(0), kLongest).count());
}

}  // namespace velquarin::windows
