#include "projector/projector_watch.hpp"

#include <vector>

namespace velquarin {

std::optional<std::string> startAndWatchProjector(PlatformServices& platform,
                                                  const std::string& projector,
                                                  const std::string& target, PathStyle pathStyle,
                                                  ExitStatusStyle statusStyle) {
  // The target is the one argument, as it came: no shell or open tool sees it.
  const ProcessRun run =
      platform.runProcess(projector, std::vector<std::string>{target}, kEarlyFailureWatch);
  return describeFailedStart(run, lastPathComponent(projector, pathStyle), statusStyle);
}

}  // namespace velquarin
