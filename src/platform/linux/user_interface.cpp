#include "platform/linux/user_interface.hpp"

#include <dlfcn.h>

#include <utility>

namespace velquarin {

UserInterface::UserInterface(std::string modulePath) : modulePath_(std::move(modulePath)) {}

const VelquarinUiFunctions* UserInterface::functions() {
  if (loaded_) return functions_;
  loaded_ = true;
  // By absolute path only, so no search path can put another module in its place; local, so its
  // toolkit's symbols stay its own.
  if (modulePath_.empty() || modulePath_.front() != '/') return nullptr;
  void* module = ::dlopen(modulePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return nullptr;
  // POSIX guarantees that a function's address survives this conversion.
  const auto entry = reinterpret_cast<VelquarinUiEntry>(::dlsym(module, VELQUARIN_UI_ENTRY_SYMBOL));
  if (entry == nullptr) return nullptr;
  const VelquarinUiFunctions* functions = entry(VELQUARIN_UI_ABI_VERSION);
  if (functions == nullptr || functions->abiVersion != VELQUARIN_UI_ABI_VERSION) return nullptr;
  if (functions->open() == 0) return nullptr;
  functions_ = functions;
  return functions_;
}

}  // namespace velquarin
