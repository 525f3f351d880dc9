// "Escolher o Flash Player.app", the Mac's way to choose another projector: a bundle of its own
// beside the launcher's folder, with no URL types, that runs the launcher's executable with
// --choose-projector in its place.
#include <memory>
#include <string>
#include <string_view>

#include "app/chooser_entry.hpp"
#include "platform/appkit/appkit_platform.hpp"
#include "platform/appkit/bundle_executable.hpp"
#include "platform/appkit/process_text.hpp"
#include "platform/posix/process_replacement.hpp"

namespace {

// As scripts/package-macos lays out the disk image's Velquarin folder.
constexpr std::string_view kLauncherBesideChooser = "Launcher/VelquarinLauncher.app";

}  // namespace

int main(int /*argc*/, char** argv) {
  velquarin::makeProcessTextReadable(argv);
  const std::unique_ptr<velquarin::PlatformServices> platform = velquarin::makeAppKitPlatform();
  return velquarin::runChooserEntry(*platform,
                                    {.launcherBundle = kLauncherBesideChooser,
                                     .executableOf = &velquarin::bundleExecutablePath,
                                     .replaceProcess = &velquarin::posix::replaceProcess});
}
