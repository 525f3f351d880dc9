#include <memory>

#include "app/run_launcher.hpp"
#include "platform/appkit_platform.hpp"

int main() {
  const std::unique_ptr<velquarin::PlatformServices> platform = velquarin::makeAppKitPlatform();
  return velquarin::runLauncher(*platform);
}
