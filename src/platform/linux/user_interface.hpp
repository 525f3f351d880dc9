#pragma once

#include <string>

#include "platform/linux/ui_module_abi.h"

namespace velquarin {

// The user-interface module, loaded from its absolute path on first use and kept until the
// process ends (a toolkit cannot be unloaded). A launcher that shows nothing never loads it.
class UserInterface {
 public:
  explicit UserInterface(std::string modulePath);

  // The module's functions with the display open; null when the environment names no display
  // (then the module is not even loaded), the module cannot be loaded, was built for another
  // interface version, or finds no display. Decided once.
  const VelquarinUiFunctions* functions();

  // The functions if the module has been opened already; never loads it.
  const VelquarinUiFunctions* openedFunctions() const { return functions_; }

 private:
  std::string modulePath_;
  bool loaded_ = false;
  const VelquarinUiFunctions* functions_ = nullptr;
};

}  // namespace velquarin
