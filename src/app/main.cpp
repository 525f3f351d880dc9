#include <memory>

#include "app/run_launcher.hpp"
#include "platform/appkit_platform.hpp"
#include "projector/projector_profile.hpp"

int main() {
  const std::unique_ptr<velquarin::PlatformServices> platform = velquarin::makeAppKitPlatform();
  // The build names the profile of the platform it targets.
  return velquarin::runLauncher(*platform, VELQUARIN_PROJECTOR_PROFILE);
}
