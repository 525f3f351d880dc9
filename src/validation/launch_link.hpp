#pragma once

#include <string>
#include <string_view>

namespace velquarin {

struct LaunchVerdict {
  bool accepted = false;
  // The decoded value of the link's one "target" item, exactly as it is to reach the projector.
  // Empty unless accepted.
  std::string target;
};

// Decides whether a launch link (UTF-8 text) may start the game. Never fails; no side effects.
LaunchVerdict validateLaunchLink(std::string_view link);

}  // namespace velquarin
