#include "platform/windows/interaction_lock.hpp"

#include <windows.h>

namespace velquarin::windows {

InteractionLock::~InteractionLock() {
  if (mutex_ == nullptr) return;
  if (held_) (void)ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

bool InteractionLock::claim() {
  if (held_) return true;
  if (mutex_ == nullptr) {
    // Not inheritable: the projector started later gets no copy of it.
    mutex_ = CreateMutexW(nullptr, FALSE, name_.c_str());
    if (mutex_ == nullptr) return true;
  }
  // Windows lets go of it when the launcher ends, however it ends: the next owner then sees it
  // abandoned, which only means that nobody shows anything any more.
  const DWORD waited = WaitForSingleObject(mutex_, 0);
  if (waited == WAIT_TIMEOUT) return false;
  held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  return true;
}

}  // namespace velquarin::windows
