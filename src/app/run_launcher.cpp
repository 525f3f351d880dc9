#include "app/run_launcher.hpp"

#include "app/launcher_delegate.hpp"

namespace velquarin {

int runLauncher(PlatformServices& platform, const ProjectorProfile& profile) {
  platform.sharedApplication();
  LauncherDelegate delegate(platform, profile);
  platform.setActivationPolicy(ActivationPolicy::accessory);
  platform.setDelegate(delegate);
  platform.run();
  return 0;
}

}  // namespace velquarin
