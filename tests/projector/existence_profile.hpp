#pragma once

// A profile without any platform's checks: any candidate that exists may start, any existing
// ".app" may be picked and is remembered at once, and a failed start ends with one box. What the
// shared location and start code do on their own is tested with it.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projector/failed_start.hpp"
#include "projector/open_tool.hpp"
#include "projector/path_components.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin::testing {

inline constexpr std::array<std::string_view, 1> kExistenceBundled = {"player/Flash Player.app"};
inline constexpr std::array<std::string_view, 2> kExistenceSystem = {
    "/Applications/Flash Player.app", "/Applications/Adobe Flash Player.app"};

inline bool existsAtPath(PlatformServices& platform, const std::string& path) {
  return platform.fileExistsAtPath(path);
}

inline PickExamination existingApp(PlatformServices& platform, const ProjectorProfile& /*profile*/,
                                   const std::string& path) {
  if (hasPathExtension(path, "app") && platform.fileExistsAtPath(path)) return usablePick(path);
  return {};
}

inline std::optional<std::string> startThroughTheOpenTool(PlatformServices& platform,
                                                          const std::string& projector,
                                                          const std::string& target) {
  const std::string tool(kOpenTool);
  return describeFailedStart(
      platform.runProcess(tool, {"-n", projector, "--args", target}, std::chrono::seconds(10)),
      tool, ExitStatusStyle::posix);
}

inline const ProjectorProfile kExistenceProfile = {
    .pathStyle = PathStyle::posix,
    .bundledProjectors = kExistenceBundled,
    .userProjectors = {},
    .systemProjectors = kExistenceSystem,
    .pickerChoosesDirectories = true,
    .pickerFileType = "app",
    .pickerFileTypesName = "",
    .pickerStartsInDownloadsFolder = false,
    .pickCopyFolder = {},
    .isStartable = &existsAtPath,
    .examinePick = &existingApp,
    .askBeforeStart = nullptr,
    .start = &startThroughTheOpenTool,
    .offersAnotherPick = false,
    .remembersPickAfterStart = false,
    .notFoundOffersPick = false,
    .download = {},
    .downloadDestination = nullptr,
    .placeDownload = nullptr,
};

}  // namespace velquarin::testing
