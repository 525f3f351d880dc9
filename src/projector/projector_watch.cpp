#include "projector/projector_watch.hpp"

#include <vector>

namespace velquarin {

ProcessRun watchProjector(PlatformServices& platform, const std::string& projector,
                          const std::string& target) {
  // The target is the one argument, as it came: no shell or open tool sees it.
  return platform.runProcess(projector, std::vector<std::string>{target}, kEarlyFailureWatch);
}

}  // namespace velquarin
