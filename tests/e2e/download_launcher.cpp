// The Linux launcher as a build with a download configured makes it: the same code, with the
// address and hash of the end-to-end case's loopback server and file in place of the build's.
#include <memory>

#include "app/launch_rules.hpp"
#include "app/run_launcher.hpp"
#include "platform/linux/linux_platform.hpp"
#include "projector/projector_profile.hpp"

int main(int argc, char** argv) {
  const std::unique_ptr<velquarin::PlatformServices> platform =
      velquarin::makeLinuxPlatform(argc, argv);
  velquarin::ProjectorProfile profile = velquarin::kLinuxProjectorProfile;
  profile.download = {.url = VELQUARIN_E2E_DOWNLOAD_URL,
                      .sha256 = VELQUARIN_E2E_DOWNLOAD_SHA256,
                      .helpUrl = VELQUARIN_E2E_HELP_URL};
  return velquarin::runLauncher(*platform, profile, velquarin::kLinuxLaunchRules);
}
