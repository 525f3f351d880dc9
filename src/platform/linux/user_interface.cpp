#include "platform/linux/user_interface.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace velquarin {

namespace {

// A desktop session names its display; GTK would find none without, and loading it only to learn
// that maps a toolkit's worth of libraries.
bool displayNamed() {
  constexpr std::array<const char*, 3> kVariables = {"DISPLAY", "WAYLAND_DISPLAY",
                                                     "WAYLAND_SOCKET"};
  // Iterators, not ranges: libc++ 14, which the libcxx preset builds with, has no ranges::any_of.
  return std::any_of(kVariables.begin(), kVariables.end(), [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
  });
}

// A browser hands its activation token over as XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID or both;
// GTK 3 reads only the second, on X11 and Wayland alike, and as it is loaded, not when it opens
// the display. With it the desktop lets the launcher's first window come to the front.
void passActivationTokenToToolkit() {
  const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
  const char* startupId = std::getenv("DESKTOP_STARTUP_ID");
  if (token != nullptr && token[0] != '\0' && (startupId == nullptr || startupId[0] == '\0')) {
    (void)::setenv("DESKTOP_STARTUP_ID", token, 1);
  }
}

}  // namespace

UserInterface::UserInterface(std::string modulePath) : modulePath_(std::move(modulePath)) {}

const VelquarinUiFunctions* UserInterface::functions() {
  if (loaded_) return functions_;
  loaded_ = true;
  // By absolute path only, so no search path can put another module in its place; local, so its
  // toolkit's symbols stay its own.
  if (modulePath_.empty() || modulePath_.front() != '/' || !displayNamed()) return nullptr;
  passActivationTokenToToolkit();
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
