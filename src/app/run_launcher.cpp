#include "app/run_launcher.hpp"

#include "app/launcher_delegate.hpp"

namespace velquarin {

int runLauncher(PlatformServices& platform, const ProjectorProfile& profile,
                const LaunchRules& rules) {
  platform.sharedApplication();
  LauncherDelegate delegate(platform, profile, rules);
  platform.setActivationPolicy(ActivationPolicy::accessory);
  platform.setDelegate(delegate);
  return platform.run();
}

}  // namespace velquarin
