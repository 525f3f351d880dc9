#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "projector/projector_profile.hpp"
#include "projector/projector_watch.hpp"

namespace velquarin {

namespace {

constexpr std::array<std::string_view, 1> kBundled = {"player/flashplayer"};
constexpr std::array<std::string_view, 2> kSystem = {"/usr/local/bin/flashplayer",
                                                     "/usr/bin/flashplayer"};

// A browser saves a download without the execute bit; the user who picked it may grant it.
bool userLetsItRun(PlatformServices& platform, const std::string& path) {
  constexpr std::size_t kAllow = 0;
  constexpr std::size_t kCancel = 1;
  const AlertRequest question{
      .messageText = "O arquivo escolhido não pode ser executado.",
      .informativeText = "Deseja permitir que ele seja executado como programa?",
      .buttons = {"Permitir", "Cancelar"},
      .defaultButton = kAllow,
      .cancelButton = kCancel,
  };
  return platform.runAlertWithButtons(question) == kAllow && platform.makeExecutableForOwner(path);
}

bool isRunnableFile(PlatformServices& platform, const std::string& path) {
  switch (platform.fileKindAtPath(path)) {
    case FileKind::executableFile:
      return true;
    case FileKind::regularFile:
      return userLetsItRun(platform, path);
    case FileKind::missing:
    case FileKind::directory:
    case FileKind::other:
      break;
  }
  return false;
}

std::optional<std::string> startDirectly(PlatformServices& platform, const std::string& projector,
                                         const std::string& target) {
  return startAndWatchProjector(platform, projector, target, PathStyle::posix,
                                ExitStatusStyle::posix);
}

}  // namespace

const ProjectorProfile kLinuxProjectorProfile = {
    .pathStyle = PathStyle::posix,
    .bundledProjectors = kBundled,
    .systemProjectors = kSystem,
    .pickerChoosesDirectories = false,
    .pickerFileType = "",
    .pickerFileTypesName = "",
    .pickerStartsInDownloadsFolder = true,
    .isUsablePick = &isRunnableFile,
    .start = &startDirectly,
    .offersAnotherPick = true,
};

}  // namespace velquarin
