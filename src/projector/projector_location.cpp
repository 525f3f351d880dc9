#include "projector/projector_location.hpp"

#include <vector>

#include "projector/path_components.hpp"

namespace velquarin {

namespace {

constexpr std::string_view kPickerTitle = "Selecione seu Flash Player Projector";
constexpr std::string_view kPickerMessage =
    "O Sorvanta não distribui o Flash. Selecione a cópia do Projector que você já possui.";
constexpr long kPickerConfirmed = 1;

std::vector<std::string> projectorCandidates(PlatformServices& platform,
                                             const ProjectorProfile& profile) {
  std::vector<std::string> candidates;
  candidates.push_back(platform.stringForKey(std::string(kProjectorPathKey)).value_or(""));
  // The launcher ships as R/F/Launcher next to an optional R/player folder.
  const PathStyle style = profile.pathStyle;
  const std::string baseDirectory =
      deleteLastPathComponent(deleteLastPathComponent(platform.bundlePath(), style), style);
  for (const std::string_view bundled : profile.bundledProjectors) {
    candidates.push_back(appendPathComponent(baseDirectory, bundled, style));
  }
  candidates.insert(candidates.end(), profile.systemProjectors.begin(),
                    profile.systemProjectors.end());
  return candidates;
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

ProjectorPick pickProjector(PlatformServices& platform, const ProjectorProfile& profile) {
  OpenPanelRequest request;
  request.title = kPickerTitle;
  request.message = kPickerMessage;
  request.canChooseFiles = true;
  request.canChooseDirectories = profile.pickerChoosesDirectories;
  request.allowsMultipleSelection = false;
  if (!profile.pickerFileType.empty()) {
    request.allowedFileTypes = {std::string(profile.pickerFileType)};
    request.fileTypesName = profile.pickerFileTypesName;
  }
  request.startsInDownloadsFolder = profile.pickerStartsInDownloadsFolder;

  // Some panels keep a selection after Cancel, so the paths count only on confirmation.
  OpenPanelResponse response = platform.runOpenPanel(request);
  if (response.result != kPickerConfirmed || response.paths.empty()) {
    return {};
  }
  std::string picked = std::move(response.paths.front());
  if (!profile.isUsablePick(platform, picked)) {
    return {.outcome = ProjectorPick::Outcome::unusable, .path = {}};
  }
  platform.setStringForKey(picked, std::string(kProjectorPathKey));
  return {.outcome = ProjectorPick::Outcome::picked, .path = std::move(picked)};
}

std::optional<std::string> askUserForProjector(PlatformServices& platform,
                                               const ProjectorProfile& profile) {
  ProjectorPick pick = pickProjector(platform, profile);
  if (pick.outcome != ProjectorPick::Outcome::picked) return std::nullopt;
  return std::move(pick.path);
}

}  // namespace velquarin
