#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/platform_services.hpp"

namespace velquarin {

// How long the launcher waits for a link when it was started without one.
inline constexpr std::chrono::nanoseconds kIdleTimeout{2'000'000'000};

// Takes one launch link, from the command line or from the system, to the projector. The platform
// must outlive it; it must outlive the event loop.
class LauncherDelegate final : public ApplicationDelegate {
 public:
  explicit LauncherDelegate(PlatformServices& platform);

  void applicationDidFinishLaunching() override;
  void applicationOpenURLs(const std::vector<std::string>& urls) override;
  void openGame(const std::string& link);
  bool didLaunchGame() const;
  void setDidLaunchGame(bool didLaunchGame);

 private:
  PlatformServices& platform_;
  bool didLaunchGame_ = false;
};

}  // namespace velquarin
