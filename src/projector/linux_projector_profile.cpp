#include <optional>
#include <string>
#include <vector>

#include "projector/projector_profile.hpp"

namespace velquarin {

namespace {

bool isExecutableFile(PlatformServices& platform, const std::string& path) {
  return platform.isExecutableFileAtPath(path);
}

std::optional<std::string> startDirectly(PlatformServices& platform, const std::string& projector,
                                         const std::string& target) {
  // The target is the one argument, as it came: no shell or open tool sees it.
  if (std::optional<ProcessLaunchError> error =
          platform.launchDetachedProcess(projector, std::vector<std::string>{target})) {
    return std::move(error->reason);
  }
  return std::nullopt;
}

}  // namespace

const ProjectorProfile kLinuxProjectorProfile = {
    .bundledProjector = "player/flashplayer",
    .systemProjectors = {"/usr/local/bin/flashplayer", "/usr/bin/flashplayer"},
    .pickerChoosesDirectories = false,
    .pickerFileType = "",
    .pickerStartsInHomeDirectory = true,
    .isUsablePick = &isExecutableFile,
    .start = &startDirectly,
};

}  // namespace velquarin
