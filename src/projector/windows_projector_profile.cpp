#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "projector/path_components.hpp"
#include "projector/projector_profile.hpp"
#include "projector/projector_watch.hpp"

namespace velquarin {

namespace {

// The names the projector is published under: the plain one, and the standalone download's.
constexpr std::array<std::string_view, 2> kBundled = {"player\\flashplayer.exe",
                                                      "player\\flashplayer_32_sa.exe"};

bool isProgramFile(PlatformServices& platform, const std::string& path) {
  if (!hasPathExtension(path, "exe", PathStyle::windows)) return false;
  const FileKind kind = platform.fileKindAtPath(path);
  return kind == FileKind::regularFile || kind == FileKind::executableFile;
}

std::optional<std::string> startDirectly(PlatformServices& platform, const std::string& projector,
                                         const std::string& target) {
  return startAndWatchProjector(platform, projector, target, PathStyle::windows,
                                ExitStatusStyle::windows);
}

}  // namespace

const ProjectorProfile kWindowsProjectorProfile = {
    .pathStyle = PathStyle::windows,
    .bundledProjectors = kBundled,
    .systemProjectors = {},
    .pickerChoosesDirectories = false,
    .pickerFileType = "exe",
    .pickerFileTypesName = "Programas (*.exe)",
    .pickerStartsInDownloadsFolder = true,
    .isUsablePick = &isProgramFile,
    .start = &startDirectly,
    .offersAnotherPick = true,
};

}  // namespace velquarin
