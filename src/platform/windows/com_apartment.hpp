#pragma once

#include <windows.h>

#include <utility>

#include "platform/windows/ui_libraries.hpp"

namespace velquarin::windows {

// COM for the calling thread, single-threaded as the shell's dialogs want it: entered on the first
// enter() and left when the object goes.
class ComApartment {
 public:
  ComApartment() = default;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment();

  // Whether COM can be used on this thread (also when someone else entered it already).
  bool enter(const ComFunctions& com);

 private:
  decltype(&::CoUninitialize) leave_ = nullptr;
  bool tried_ = false;
  bool usable_ = false;
  bool mustLeave_ = false;
};

// Owns one reference to a COM object.
template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (object_ != nullptr) object_->Release();
  }

  Interface* operator->() const { return object_; }
  Interface* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Where a call that hands out a reference puts it.
  Interface** put() { return &object_; }
  void** putVoid() { return reinterpret_cast<void**>(&object_); }

 private:
  Interface* object_ = nullptr;
};

}  // namespace velquarin::windows
