#include "projector/projector_location.hpp"

#include <array>

#include "projector/path_components.hpp"

namespace velquarin {

namespace {

constexpr std::string_view kPickerTitle = "Selecione seu Flash Player Projector";
constexpr std::string_view kPickerMessage =
    "O Sorvanta não distribui o Flash. Selecione a cópia do Projector que você já possui.";
constexpr long kPickerConfirmed = 1;

std::array<std::string, 4> projectorCandidates(PlatformServices& platform,
                                               const ProjectorProfile& profile) {
  std::string remembered = platform.stringForKey(std::string(kProjectorPathKey)).value_or("");
  // The launcher ships as R/F/Launcher.app next to an optional R/player folder.
  const std::string baseDirectory =
      deleteLastPathComponent(deleteLastPathComponent(platform.bundlePath()));
  return {std::move(remembered), appendPathComponent(baseDirectory, profile.bundledProjector),
          std::string(profile.systemProjectors[0]), std::string(profile.systemProjectors[1])};
}

}  // namespace

std::optional<std::string> locateProjector(PlatformServices& platform,
                                           const ProjectorProfile& profile) {
  for (std::string& candidate : projectorCandidates(platform, profile)) {
    // Whatever the remembered path names is used: the user chose it.
    if (!candidate.empty() && platform.fileExistsAtPath(candidate)) {
      return std::move(candidate);
    }
  }
  return askUserForProjector(platform, profile);
}

std::optional<std::string> askUserForProjector(PlatformServices& platform,
                                               const ProjectorProfile& profile) {
  OpenPanelRequest request;
  request.title = kPickerTitle;
  request.message = kPickerMessage;
  request.canChooseFiles = true;
  request.canChooseDirectories = profile.pickerChoosesDirectories;
  request.allowsMultipleSelection = false;
  if (!profile.pickerFileType.empty()) {
    request.allowedFileTypes = {std::string(profile.pickerFileType)};
  }
  if (profile.pickerStartsInHomeDirectory) {
    request.directory = platform.homeDirectory();
  }

  // Some panels keep a selection after Cancel, so the paths count only on confirmation.
  OpenPanelResponse response = platform.runOpenPanel(request);
  if (response.result != kPickerConfirmed || response.paths.empty()) {
    return std::nullopt;
  }
  std::string picked = std::move(response.paths.front());
  if (!profile.isUsablePick(platform, picked)) {
    return std::nullopt;
  }
  platform.setStringForKey(picked, std::string(kProjectorPathKey));
  return picked;
}

}  // namespace velquarin
