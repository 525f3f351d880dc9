#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/launch_rules.hpp"
#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// How long the launcher waits for a link when it was started without one.
inline constexpr std::chrono::nanoseconds kIdleTimeout{2'000'000'000};

// Takes one launch link, from the command line or from the system, to the projector the profile
// finds. The platform, the profile and the rules must outlive it; it must outlive the event loop.
class LauncherDelegate final : public ApplicationDelegate {
 public:
  LauncherDelegate(PlatformServices& platform, const ProjectorProfile& profile,
                   const LaunchRules& rules);

  void applicationDidFinishLaunching() override;
  void applicationOpenURLs(const std::vector<std::string>& urls) override;
  void openGame(const std::string& link);
  bool didLaunchGame() const;
  void setDidLaunchGame(bool didLaunchGame);

 private:
  PlatformServices& platform_;
  const ProjectorProfile& profile_;
  const LaunchRules& rules_;
  bool didLaunchGame_ = false;
};

}  // namespace velquarin
