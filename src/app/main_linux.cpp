// The native Linux launcher.
#include <memory>

#include "app/launch_rules.hpp"
#include "app/run_launcher.hpp"
#include "platform/linux/linux_platform.hpp"
#include "projector/projector_profile.hpp"

int main(int argc, char** argv) {
  const std::unique_ptr<velquarin::PlatformServices> platform =
      velquarin::makeLinuxPlatform(argc, argv);
  // `platform` owns the services until runLauncher returns, so the reference stays valid
  // throughout; the result becomes the exit status of the process.
  return velquarin::runLauncher(*platform, velquarin::kLinuxProjectorProfile,
                                velquarin::kLinuxLaunchRules);
}
