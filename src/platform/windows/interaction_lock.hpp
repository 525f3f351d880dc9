#pragma once

#include <string>
#include <utility>

namespace velquarin::windows {

// Where the launchers of this user's session agree that one of them shows a box or the picker.
inline constexpr const wchar_t* kInteractionMutexName = L"Local\\Velquarin.Launcher.Interaction";

// One picker or box at a time among the launchers of a session: the first to show one owns a named
// mutex until it ends; another finds it owned and shows nothing.
class InteractionLock {
 public:
  explicit InteractionLock(std::wstring name = kInteractionMutexName) : name_(std::move(name)) {}
  ~InteractionLock();
  InteractionLock(const InteractionLock&) = delete;
  InteractionLock& operator=(const InteractionLock&) = delete;

  // True once this launcher owns the mutex, for the rest of its run; false while another owns it.
  // Where the mutex cannot be had at all (another user's of the same name, say), nothing is held
  // back. Never waits.
  bool claim();

 private:
  std::wstring name_;
  void* mutex_ = nullptr;
  bool held_ = false;
};

}  // namespace velquarin::windows
