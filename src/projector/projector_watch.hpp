#pragma once

#include <chrono>
#include <string>

#include "platform/platform_services.hpp"

namespace velquarin {

// A projector that cannot run (a missing library, the wrong architecture) ends within a moment of
// its start; one still running after this is taken to have started the game.
inline constexpr std::chrono::seconds kEarlyFailureWatch{2};

// Starts the projector itself with the target as its one argument and watches its first moments.
ProcessRun watchProjector(PlatformServices& platform, const std::string& projector,
                          const std::string& target);

}  // namespace velquarin
