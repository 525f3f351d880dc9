#include "platform/windows/com_apartment.hpp"

#include <objbase.h>

namespace velquarin::windows {

ComApartment::~ComApartment() {
  if (mustLeave_) CoUninitialize();
}

bool ComApartment::enter() {
  if (!tried_) {
    tried_ = true;
    const HRESULT result =
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE: already entered on this thread, and it must still be left once.
    mustLeave_ = SUCCEEDED(result);
    usable_ = mustLeave_;
  }
  return usable_;
}

}  // namespace velquarin::windows
