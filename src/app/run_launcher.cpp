#include "app/run_launcher.hpp"

#include <optional>

#include "app/launcher_delegate.hpp"
#include "app/launcher_options.hpp"

namespace velquarin {

int runLauncher(PlatformServices& platform, const ProjectorProfile& profile,
                const LaunchRules& rules) {
  // An option is answered before there is an application: it shows at most a box or two.
  if (const std::optional<int> status = runLauncherOption(platform, profile, rules.options)) {
    return *status;
  }
  platform.sharedApplication();
  LauncherDelegate delegate(platform, profile, rules);
  platform.setActivationPolicy(ActivationPolicy::accessory);
  platform.setDelegate(delegate);
  return platform.run();
}

}  // namespace velquarin
