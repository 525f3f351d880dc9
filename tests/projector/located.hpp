#pragma once

#include <optional>
#include <string>

#include "projector/projector_location.hpp"

namespace velquarin::testing {

// The path alone, for tests that do not care whether it was just picked.
inline std::optional<std::string> locatedPath(const std::optional<LocatedProjector>& located) {
  if (!located) return std::nullopt;
  return located->path;
}

inline std::optional<std::string> pickedPath(const ProjectorPick& pick) {
  if (pick.outcome != ProjectorPick::Outcome::picked) return std::nullopt;
  return pick.path;
}

}  // namespace velquarin::testing
