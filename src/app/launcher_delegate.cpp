#include "app/launcher_delegate.hpp"

#include <optional>
#include <string>
#include <vector>

#include "projector/projector_location.hpp"
#include "projector/projector_start.hpp"
#include "validation/launch_link.hpp"

namespace velquarin {

LauncherDelegate::LauncherDelegate(PlatformServices& platform, const ProjectorProfile& profile,
                                   const LaunchRules& rules)
    : platform_(platform), profile_(profile), rules_(rules) {}

void LauncherDelegate::applicationDidFinishLaunching() {
  if (const std::optional<std::string> link = rules_.linkArgument(platform_.processArguments())) {
    openGame(*link);
    return;
  }
  // Where links come only on the command line, nothing can come later.
  if (!rules_.waitsForLinkEvents) {
    platform_.terminate();
    return;
  }
  // Started without a link (by hand, or by the system before handing one over): leave unless a
  // request begins meanwhile. The delegate lives for the whole run, so `this` is all it needs.
  platform_.dispatchAfter(kIdleTimeout, [this] {
    if (!didLaunchGame()) {
      platform_.terminate();
    }
  });
}

void LauncherDelegate::applicationOpenURLs(const std::vector<std::string>& urls) {
  if (!urls.empty()) {
    openGame(urls.front());
  }
}

void LauncherDelegate::openGame(const std::string& link) {
  const LaunchVerdict verdict = validateLaunchLink(link);
  if (!verdict.accepted) {
    // Silent on screen, so that a page cannot raise boxes; the log says which rule, never the
    // link, which may carry whatever a page put in it.
    if (rules_.logsRefusals) {
      platform_.appendLauncherLog("link recusado: " + std::string(linkRuleName(verdict.refusedBy)));
    }
    platform_.terminate();
    return;
  }
  // Set before the search: the idle check may run while the picker waits for the user.
  setDidLaunchGame(true);
  const std::optional<LocatedProjector> projector = locateProjector(platform_, profile_);
  startProjector(platform_, profile_, projector, verdict.target);
}

bool LauncherDelegate::didLaunchGame() const { return didLaunchGame_; }

void LauncherDelegate::setDidLaunchGame(bool didLaunchGame) { didLaunchGame_ = didLaunchGame; }

}  // namespace velquarin
