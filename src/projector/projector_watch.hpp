#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/platform_services.hpp"
#include "projector/failed_start.hpp"
#include "projector/path_components.hpp"

namespace velquarin {

// A projector that cannot run (a missing library, the wrong architecture) ends within a moment of
// its start; one still running after this is taken to have started the game.
inline constexpr std::chrono::seconds kEarlyFailureWatch{2};

// Starts the projector itself with the target as its one argument, watches its first moments, and
// says what went wrong, naming the projector by its file name.
std::optional<std::string> startAndWatchProjector(PlatformServices& platform,
                                                  const std::string& projector,
                                                  const std::string& target, PathStyle pathStyle,
                                                  ExitStatusStyle statusStyle);

}  // namespace velquarin
