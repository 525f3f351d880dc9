#pragma once

#include <string>

#include "platform/linux/ui_module_abi.h"

namespace velquarin {

// The user-interface module, loaded from its absolute path on first use and kept until the
// process ends (a toolkit cannot be unloaded). A launcher that shows nothing never loads it.
class UserInterface {
 public:
  explicit UserInterface(std::string modulePath);

  // The module's functions with the display open; null when the module cannot be loaded, was
  // built for another interface version, or finds no display. Decided once.
  const VelquarinUiFunctions* functions();

 private:
  std::string modulePath_;
  bool loaded_ = false;
  const VelquarinUiFunctions* functions_ = nullptr;
};

}  // namespace velquarin
