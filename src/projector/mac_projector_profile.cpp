#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projector/open_tool.hpp"
#include "projector/path_components.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

namespace {

// ASCII folding is enough: no other character lowercases to 'a' or 'p'.
bool isApplicationExtension(std::string_view extension) {
  constexpr std::string_view kApp = "app";
  if (extension.size() != kApp.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kApp.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(extension[i])) != kApp[i]) {
      return false;
    }
  }
  return true;
}

bool isApplicationBundle(PlatformServices& platform, const std::string& path) {
  return isApplicationExtension(pathExtension(path)) && platform.fileExistsAtPath(path);
}

std::optional<std::string> startThroughOpenTool(PlatformServices& platform,
                                                const std::string& projector,
                                                const std::string& target) {
  // "-n" gives a new projector even when one runs; the target stays one argument, as it came.
  const std::vector<std::string> arguments = {"-n", projector, "--args", target};
  if (std::optional<ProcessLaunchError> error =
          platform.launchProcess(std::string(kOpenTool), arguments)) {
    return std::move(error->reason);
  }
  return std::nullopt;
}

}  // namespace

const ProjectorProfile kMacProjectorProfile = {
    .bundledProjector = "player/Flash Player.app",
    .systemProjectors = {"/Applications/Flash Player.app", "/Applications/Adobe Flash Player.app"},
    .pickerChoosesDirectories = true,
    .pickerFileType = "app",
    .isUsablePick = &isApplicationBundle,
    .start = &startThroughOpenTool,
};

}  // namespace velquarin
