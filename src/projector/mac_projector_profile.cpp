#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projector/mac_bundle.hpp"
#include "projector/mac_disk_image.hpp"
#include "projector/mac_pick.hpp"
#include "projector/mac_start_failure.hpp"
#include "projector/mac_start_questions.hpp"
#include "projector/open_tool.hpp"
#include "projector/path_components.hpp"
#include "projector/projector_download_source.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

namespace {

constexpr std::array<std::string_view, 1> kBundled = {kMacBundledProjector};
// Where a copy goes when the launcher's own folder cannot be written.
constexpr std::array<UserPlace, 1> kUserPlaces = {{
    {.folder = UserFolder::home, .relative = kMacUserProjector},
}};
constexpr std::array<std::string_view, 2> kSystem = {"/Applications/Flash Player.app",
                                                     "/Applications/Adobe Flash Player.app"};

// One that needs Rosetta still counts: the start offers to install it.
bool isStartableBundle(PlatformServices& platform, const std::string& path) {
  MacSystem* mac = platform.macSystem();
  if (mac == nullptr || !platform.fileExistsAtPath(path)) return false;
  const MacBundleCheck check = checkMacBundle(platform, *mac, path);
  return check == MacBundleCheck::application || check == MacBundleCheck::needsRosetta;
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
    case BundleCopy::copied: {
      // Judged as a candidate is: a bundle this Mac runs, or one that needs Rosetta.
      std::string bundle = appendPathComponent(folder, kBundleName);
      if (isStartableBundle(platform, bundle)) return usablePick(std::move(bundle));
      return refusedPick("O Flash Player baixado não é um aplicativo que este Mac abra.",
                         "Avise o suporte do jogo, ou escolha um Flash Player que você já tenha.");
    }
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

// The tool exits 0 once Launch Services has started the projector; otherwise what it wrote says
// why. The tool is named as configured: that is the program that ran, and /usr/bin/open in a
// release build.
std::optional<std::string> startThroughOpenTool(PlatformServices& platform,
                                                const std::string& projector,
                                                const std::string& target) {
  // "-n" gives a new projector even when one runs; the target stays one argument, as it came.
  const std::vector<std::string> arguments = {"-n", projector, "--args", target};
  const std::string tool(kOpenTool);
  std::optional<std::string> failure =
      describeMacOpenFailure(platform.runProcess(tool, arguments, kOpenToolLimit), tool);
  if (failure) {
    // Gatekeeper's own word says more than the code Launch Services gives for a damaged copy.
    if (std::string damaged = describeDamagedProjector(platform, projector); !damaged.empty()) {
      return damaged;
    }
  }
  return failure;
}

}  // namespace

const ProjectorProfile kMacProjectorProfile = {
    .pathStyle = PathStyle::posix,
    .bundledProjectors = kBundled,
    .userProjectors = kUserPlaces,
    .systemProjectors = kSystem,
    .pickerChoosesDirectories = true,
    // Any file may be picked, so that a disk image, an archive or the game's file is answered.
    .pickerFileType = "",
    .pickerFileTypesName = "",
    .pickerStartsInDownloadsFolder = false,
    // A bundle is copied whole, with ditto, by examineMacPick itself.
    .pickCopyFolder = {},
    .isStartable = &isStartableBundle,
    .examinePick = &examineMacPick,
    .askBeforeStart = &askBeforeMacStart,
    .start = &startThroughOpenTool,
    .offersAnotherPick = true,
    .remembersPickAfterStart = true,
    .notFoundOffersPick = true,
    .download = {.url = kBuiltProjectorUrl,
                 .sha256 = kBuiltProjectorSha256,
                 .helpUrl = kBuiltHelpUrl},
    .downloadDestination = &downloadDestination,
    .placeDownload = &placeDownload,
};

}  // namespace velquarin
