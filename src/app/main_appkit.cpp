// The launcher on AppKit: macOS, and GNUstep in the test build.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launch_rules.hpp"
#include "app/run_launcher.hpp"
#include "platform/appkit/appkit_platform.hpp"
#include "platform/appkit/process_text.hpp"
#include "projector/projector_profile.hpp"
#include "validation/percent_decoding.hpp"

int main(int argc, char** argv) {
  // A link that is not UTF-8 can never be accepted: end at once, as for any rejected link, before
  // Foundation reads it (GNUstep would raise).
  const std::optional<std::string> link =
      velquarin::kAppKitLaunchRules.linkArgument(std::vector<std::string>(argv, argv + argc));
  if (link && !velquarin::isValidUtf8(*link)) return 0;
  velquarin::makeProcessTextReadable(argv);

  const std::unique_ptr<velquarin::PlatformServices> platform = velquarin::makeAppKitPlatform();
  return velquarin::runLauncher(*platform, velquarin::kMacProjectorProfile,
                                velquarin::kAppKitLaunchRules);
}
