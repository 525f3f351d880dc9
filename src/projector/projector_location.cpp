/*
 * Finds a projector on the machine, or gets one from the user through the file picker. The search
 * builds one ordered list of paths from the remembered setting and the profile's places, and takes
 * the first that the profile accepts. The picker loops over panel, examination and refusal box
 * until something settles it. What counts as startable or usable is decided by the profile's
 * functions, so isStartable and examinePick must be set. The saved setting links runs: a pick
 * stored under kProjectorPathKey heads the next search.
 */
#include "projector/projector_location.hpp"

#include <vector>

#include "projector/path_components.hpp"
#include "projector/projector_download.hpp"

namespace velquarin {

namespace {

constexpr std::string_view kPickerTitle = "Selecione seu Flash Player Projector";
constexpr std::string_view kPickerMessage =
    "O Sorvanta não distribui o Flash. Selecione a cópia do Projector que você já possui.";
// Any other result from the panel is taken as a cancel.
constexpr long kPickerConfirmed = 1;

// The launcher ships as R/F/Launcher next to an optional R/player folder.
std::string baseDirectory(PlatformServices& platform, PathStyle style) {
  // The first call drops the launcher's own name and the second its folder: R/F/Launcher becomes
  // R/F, then R.
  return deleteLastPathComponent(deleteLastPathComponent(platform.bundlePath(), style), style);
}

// The order is the priority, as findProjector stops at the first match. Nothing is checked here,
// so the list may hold paths that do not exist.
std::vector<std::string> projectorCandidates(PlatformServices& platform,
                                             const ProjectorProfile& profile) {
  std::vector<std::string> candidates;
  // Comes first so that the user's own choice wins over the built-in places. When nothing is
  // remembered this adds an empty string, which findProjector skips.
  candidates.push_back(platform.stringForKey(std::string(kProjectorPathKey)).value_or(""));
  const PathStyle style = profile.pathStyle;
  const std::string base = baseDirectory(platform, style);
  for (const std::string_view bundled : profile.bundledProjectors) {
    candidates.push_back(appendPathComponent(base, bundled, style));
  }
  for (const UserPlace& place : profile.userProjectors) {
    const std::string folder = platform.userFolderPath(place.folder);
    // Without the folder the place is nowhere, not relative to wherever the launcher runs.
    if (!folder.empty()) candidates.push_back(appendPathComponent(folder, place.relative, style));
  }
  // These are full paths already and are not joined to anything. The range insert builds each
  // string from its view.
  candidates.insert(candidates.end(), profile.systemProjectors.begin(),
                    profile.systemProjectors.end());
  return candidates;
}

OpenPanelRequest pickerRequest(const ProjectorProfile& profile) {
  OpenPanelRequest request;
  request.title = kPickerTitle;
  request.message = kPickerMessage;
  request.canChooseFiles = true;
  request.canChooseDirectories = profile.pickerChoosesDirectories;
  request.allowsMultipleSelection = false;
  // The filter's name is set only together with a type; without a type the request keeps its
  // default of no filter.
  if (!profile.pickerFileType.empty()) {
    request.allowedFileTypes = {std::string(profile.pickerFileType)};
    request.fileTypesName = profile.pickerFileTypesName;
  }
  request.startsInDownloadsFolder = profile.pickerStartsInDownloadsFolder;
  return request;
}

// After a refused pick: whether to pick again, fetch the build's projector or give up.
ProjectorSource afterRefusedPick(PlatformServices& platform, const ProjectorProfile& profile,
                                 const PickExamination& refusal) {
  constexpr std::size_t kChooseAnother = 0;
  AlertRequest box{
      .messageText = refusal.whatItIs,
      .informativeText = refusal.whatToDo,
      .buttons = {"Escolher outro…"},
      .defaultButton = kChooseAnother,
      .cancelButton = 0,
  };
  // Asked once and kept, because it decides both which buttons exist and what index 1 means
  // afterwards.
  const bool download = offersDownload(profile);
  if (download) box.buttons.emplace_back(kDownloadButton);
  // Taken just before the append, so the size is the index "Cancelar" is about to get: 1 without
  // the download button, 2 with it.
  box.cancelButton = box.buttons.size();
  box.buttons.emplace_back("Cancelar");
  const std::size_t chosen = runProjectorBox(platform, profile, box);
  if (chosen == kChooseAnother) return ProjectorSource::pick;
  // Index 1 is the download only when that button was added; otherwise it is "Cancelar" and falls
  // through to the last line.
  if (download && chosen == 1) return ProjectorSource::download;
  return ProjectorSource::cancel;
}

}  // namespace

std::optional<std::string> findProjector(PlatformServices& platform,
                                         const ProjectorProfile& profile) {
  for (std::string& candidate : projectorCandidates(platform, profile)) {
    if (!candidate.empty() && profile.isStartable(platform, candidate)) {
      // The loop variable is a reference into the list, so without the explicit move the string
      // would be copied.
      return std::move(candidate);
    }
  }
  return std::nullopt;
}

std::optional<LocatedProjector> locateProjector(PlatformServices& platform,
                                                const ProjectorProfile& profile) {
  // Marked as not picked, even when it came from the remembered setting, so that starting it does
  // not save it again.
  if (std::optional<std::string> found = findProjector(platform, profile)) {
    return LocatedProjector{.path = std::move(*found), .picked = false};
  }
  // The box that offers the download comes first, not the picker.
  if (offersDownload(profile)) return std::nullopt;
  ProjectorPick pick = pickProjector(platform, profile);
  // Cancelled, unusable and not shown all become an empty result. A request for the download
  // cannot arrive here, since the refusal box has that button only where offersDownload holds.
  if (pick.outcome != ProjectorPick::Outcome::picked) return std::nullopt;
  return LocatedProjector{.path = std::move(pick.path), .picked = true};
}

// Names where the file would go without checking that it is there, which suits a message telling
// the user where to put it.
std::string firstBundledPath(PlatformServices& platform, const ProjectorProfile& profile) {
  if (profile.bundledProjectors.empty()) return {};
  return appendPathComponent(baseDirectory(platform, profile.pathStyle),
                             profile.bundledProjectors.front(), profile.pathStyle);
}

std::string firstBundledPlace(PlatformServices& platform, const ProjectorProfile& profile) {
  const std::string place = firstBundledPath(platform, profile);
  return place.empty() ? place : pathForUser(platform, place);
}

ProjectorPick pickProjector(PlatformServices& platform, const ProjectorProfile& profile) {
  const OpenPanelRequest request = pickerRequest(profile);
  for (;;) {
    // Some panels keep a selection after Cancel, so the paths count only on confirmation.
    OpenPanelResponse response = platform.runOpenPanel(request);
    // Kept apart from a cancel because the user was never asked; startProjector then ends instead
    // of going back to a box that offers the picker.
    if (!response.shown) return {.outcome = ProjectorPick::Outcome::notShown, .path = {}};
    // An empty list counts as a cancel too, which also makes the front() below valid.
    if (response.result != kPickerConfirmed || response.paths.empty()) return {};
    PickExamination examined = profile.examinePick(platform, profile, response.paths.front());
    switch (examined.outcome) {
      case PickExamination::Outcome::usable:
        // When the profile waits for a successful start, startProjector does the saving instead.
        // The path must be saved before the return below moves it away.
        if (!profile.remembersPickAfterStart) {
          // The next run starts it; this one goes on whether or not it could be kept.
          (void)platform.setStringForKey(examined.path, std::string(kProjectorPathKey));
        }
        return {.outcome = ProjectorPick::Outcome::picked, .path = std::move(examined.path)};
      case PickExamination::Outcome::refused:
        // The inner continue goes back to the top of the loop and opens the panel again with the
        // same request.
        switch (afterRefusedPick(platform, profile, examined)) {
          case ProjectorSource::pick:
            continue;
          case ProjectorSource::download:
            return {.outcome = ProjectorPick::Outcome::downloadAsked, .path = {}};
          case ProjectorSource::cancel:
            return {};
        }
        continue;
      case PickExamination::Outcome::declined:
        // No box is shown, as the user has just answered a question about this file.
        return {.outcome = ProjectorPick::Outcome::unusable, .path = {}};
    }
  }
}

ProjectorPick examineGivenProjector(PlatformServices& platform, const ProjectorProfile& profile,
                                    const std::string& path) {
  // The path to use is the one the examination returns, not the one passed in, because the profile
  // may have copied or extracted something.
  PickExamination examined = profile.examinePick(platform, profile, path);
  switch (examined.outcome) {
    case PickExamination::Outcome::usable:
      return {.outcome = ProjectorPick::Outcome::picked, .path = std::move(examined.path)};
    case PickExamination::Outcome::refused:
      // A refusal is only told, with no offer to pick again, and then ends as unusable just like a
      // declined question.
      platform.runAlert(examined.whatItIs, examined.whatToDo);
      break;
    case PickExamination::Outcome::declined:
      break;
  }
  return {.outcome = ProjectorPick::Outcome::unusable, .path = {}};
}

std::string pathForUser(PlatformServices& platform, const std::string& path) {
  std::string home = platform.userFolderPath(UserFolder::home);
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // An empty home or a bare "/" is no use as a prefix: with "/", each absolute path would match.
  if (home.size() <= 1 || !path.starts_with(home)) return path;
  if (path.size() == home.size()) return "~";
  // Guards against a folder that merely begins with the same letters: with home "/home/u",
  // "/home/u2/x" stays as it is, while "/home/u/x" becomes "~/x".
  if (path[home.size()] != '/') return path;
  std::string forUser = "~";
  // Appends from the separator onwards, so the slash after "~" comes from the path itself.
  forUser.append(path, home.size());
  return forUser;
}

}  // namespace velquarin
