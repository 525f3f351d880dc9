#pragma once

#include <optional>
#include <span>

#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// What a person can ask of the launcher instead of giving it a link.
enum class LauncherOption {
  help,             // --help
  version,          // --version
  chooseProjector,  // --choose-projector: the picker and its checks, then remember; nothing starts
  forgetProjector,  // --forget-projector: the remembered projector goes, every other setting stays
  checkLink,        // --check-link LINK: the validator's verdict, and the rule that refused it
  status,           // --status: the version, the places, the handler and the remembered projector
};

// When the process arguments ask for one of `options` (alone, or --check-link with its one
// link), does it and gives the exit status: 0 done (for --check-link: accepted), 1 not (refused),
// 2 for an option this launcher does not take. None when the arguments are no option at all: a
// link never starts with "--".
std::optional<int> runLauncherOption(PlatformServices& platform, const ProjectorProfile& profile,
                                     std::span<const LauncherOption> options);

}  // namespace velquarin
