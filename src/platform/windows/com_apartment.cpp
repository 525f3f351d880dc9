#include "platform/windows/com_apartment.hpp"

#include <objbase.h>

namespace velquarin::windows {

ComApartment::~ComApartment() {
  if (mustLeave_) leave_();
}

bool ComApartment::enter(const ComFunctions& com) {
  if (!tried_) {
    tried_ = true;
    leave_ = com.CoUninitialize;
    const HRESULT result =
        com.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE: already entered on this thread, and it must still be left once.
    mustLeave_ = SUCCEEDED(result);
    usable_ = mustLeave_;
  }
  return usable_;
}

}  // namespace velquarin::windows
