#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projector/failed_start.hpp"
#include "projector/mac_disk_image.hpp"
#include "projector/open_tool.hpp"
#include "projector/path_components.hpp"
#include "projector/projector_download_source.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

namespace {

constexpr std::array<std::string_view, 1> kBundled = {"player/Flash Player.app"};
constexpr std::array<std::string_view, 2> kSystem = {"/Applications/Flash Player.app",
                                                     "/Applications/Adobe Flash Player.app"};

// A candidate that exists is used, whatever it names: the user chose it.
bool exists(PlatformServices& platform, const std::string& path) {
  return platform.fileExistsAtPath(path);
}

PickExamination examineBundle(PlatformServices& platform, const ProjectorProfile& /*profile*/,
                              const std::string& path) {
  if (hasPathExtension(path, "app") && platform.fileExistsAtPath(path)) {
    return usablePick(path);
  }
  return {};
}

constexpr std::string_view kBundleName = "Flash Player.app";

// The launcher's own player folder, R/player for the launcher at R/F/Launcher.app, where the first
// bundled candidate is looked for; the image or zip lands there first.
std::string downloadDestination(PlatformServices& platform, std::string_view fileName) {
  const std::string base = deleteLastPathComponent(deleteLastPathComponent(platform.bundlePath()));
  if (base.empty()) return {};
  return appendPathComponent(appendPathComponent(base, "player"), fileName);
}

PickExamination placeDownload(PlatformServices& platform, const std::string& downloaded) {
  const std::string folder = deleteLastPathComponent(downloaded);
  const BundleCopy copy = copyBundleOut(platform, downloaded, kBundleName, folder,
                                        appendPathComponent(folder, ".velquarin-image"));
  // Only the bundle is kept.
  (void)platform.removeFile(downloaded);
  switch (copy) {
    case BundleCopy::copied:
      return examineBundle(platform, kMacProjectorProfile,
                           appendPathComponent(folder, kBundleName));
    case BundleCopy::notAnImage:
    case BundleCopy::noBundle:
      return refusedPick("O arquivo baixado não contém o Flash Player.app.",
                         "Avise o suporte do jogo, ou escolha um Flash Player que você já tenha.");
    case BundleCopy::copyFailed:
      break;
  }
  return refusedPick("O Flash Player não pôde ser copiado para " + folder + ".",
                     "Verifique se há espaço livre no disco e tente de novo.");
}

// Launch Services answers within a few seconds, even for a projector that it then refuses; a tool
// still running after this is taken to have started it.
constexpr std::chrono::seconds kOpenToolLimit{10};

// The tool exits 0 once Launch Services has started the projector; otherwise its standard error
// says why, and that is what the user is shown. The tool is named as configured: that is the
// program that ran, and /usr/bin/open in a release build.
std::optional<std::string> startThroughOpenTool(PlatformServices& platform,
                                                const std::string& projector,
                                                const std::string& target) {
  // "-n" gives a new projector even when one runs; the target stays one argument, as it came.
  const std::vector<std::string> arguments = {"-n", projector, "--args", target};
  const std::string tool(kOpenTool);
  return describeFailedStart(platform.runProcess(tool, arguments, kOpenToolLimit), tool,
                             ExitStatusStyle::posix);
}

}  // namespace

const ProjectorProfile kMacProjectorProfile = {
    .pathStyle = PathStyle::posix,
    .bundledProjectors = kBundled,
    .userProjectors = {},
    .systemProjectors = kSystem,
    .pickerChoosesDirectories = true,
    .pickerFileType = "app",
    .pickerFileTypesName = "",
    .pickerStartsInDownloadsFolder = false,
    .pickCopyFolder = {},
    .isStartable = &exists,
    .examinePick = &examineBundle,
    .start = &startThroughOpenTool,
    .offersAnotherPick = false,
    .remembersPickAfterStart = false,
    .notFoundOffersPick = false,
    .download = {.url = kBuiltProjectorUrl,
                 .sha256 = kBuiltProjectorSha256,
                 .helpUrl = kBuiltHelpUrl},
    .downloadDestination = &downloadDestination,
    .placeDownload = &placeDownload,
};

}  // namespace velquarin
