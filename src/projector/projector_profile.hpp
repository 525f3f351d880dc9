#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform_services.hpp"
#include "projector/path_components.hpp"

namespace velquarin {

// A place under one of the user's own folders.
struct UserPlace {
  UserFolder folder = UserFolder::home;
  std::string_view relative;
};

// How a file the user picked was judged.
struct PickExamination {
  enum class Outcome {
    usable,    // `path` may be started: the pick itself, or what was extracted from it
    refused,   // the user is told what it is and what to do, and may pick another
    declined,  // the user said no to a question about it
  };
  Outcome outcome = Outcome::declined;
  std::string path;
  std::string whatItIs;  // a refusal's box: its message
  std::string whatToDo;  // and its informative text
};

inline PickExamination usablePick(std::string path) {
  return {.outcome = PickExamination::Outcome::usable,
          .path = std::move(path),
          .whatItIs = {},
          .whatToDo = {}};
}

inline PickExamination refusedPick(std::string whatItIs, std::string whatToDo) {
  return {.outcome = PickExamination::Outcome::refused,
          .path = {},
          .whatItIs = std::move(whatItIs),
          .whatToDo = std::move(whatToDo)};
}

// The projector a build offers to fetch when none is found, and the site's page about it; an empty
// address offers nothing.
struct ProjectorDownloadSource {
  std::string_view url;
  std::string_view sha256;  // 64 lower-case hex digits
  std::string_view helpUrl;
};

// What the user said to a question asked before a projector is started.
enum class StartAnswer {
  start,
  // Start it and say nothing of how that went: the system shows what follows (an installer, its
  // own refusal), and the projector is the right one once the user has done what was asked.
  startLeavingTheRestToTheSystem,
  stop,
};

// What differs between the platforms the launcher ships for: where a projector is looked for,
// what the picker offers and accepts, and how a projector is started. Chosen when building.
struct ProjectorProfile {
  PathStyle pathStyle = PathStyle::posix;
  // Joined to the base directory, R for a launcher at R/F/Name (a bundle or an executable), and
  // tried in this order after the remembered projector.
  std::span<const std::string_view> bundledProjectors;
  // Tried after the bundled ones, in this order: where a user without rights elsewhere puts one.
  std::span<const UserPlace> userProjectors;
  // Tried after those, in this order.
  std::span<const std::string_view> systemProjectors;

  bool pickerChoosesDirectories = false;
  // The one file type the picker offers, and what its filter is called; empty for no filter.
  std::string_view pickerFileType;
  std::string_view pickerFileTypesName;
  // Otherwise the picker opens where the platform puts it.
  bool pickerStartsInDownloadsFolder = false;
  // The per-user player folder, where a pick in a passing place is copied under its own name;
  // none when the relative path is empty.
  UserPlace pickCopyFolder;
  // Whether a candidate found in one of the places above (or remembered) may be started; asks
  // nothing. One that may not is passed over like a missing one.
  bool (*isStartable)(PlatformServices& platform, const std::string& path) = nullptr;
  // Judges a path the user picked. May ask the user first.
  PickExamination (*examinePick)(PlatformServices& platform, const ProjectorProfile& profile,
                                 const std::string& path) = nullptr;

  // Asks what must be asked of a projector before each start; none where nothing is.
  StartAnswer (*askBeforeStart)(PlatformServices& platform, const std::string& projector) = nullptr;
  // Starts the projector on the target without waiting for the game (though perhaps for the
  // program that starts it, or for the projector's first seconds); a failure the user must hear
  // of comes back as its text.
  std::optional<std::string> (*start)(PlatformServices& platform, const std::string& projector,
                                      const std::string& target) = nullptr;
  // Whether a box about a projector that cannot be started lets the user pick another one.
  bool offersAnotherPick = false;
  // Whether a pick is remembered only once its projector has started (else as soon as it is
  // picked).
  bool remembersPickAfterStart = false;
  // Whether the box that says no projector was found names where one goes and offers the picker.
  bool notFoundOffersPick = false;

  // Fixed by the build; tests put their own in a copy of the profile.
  ProjectorDownloadSource download;
  // Where the downloaded file of this name goes, in a folder of the user's own; empty when there
  // is no such folder.
  std::string (*downloadDestination)(PlatformServices& platform,
                                     std::string_view fileName) = nullptr;
  // Puts the downloaded file in place without a question and judges what it gave with the same
  // checks as a pick.
  PickExamination (*placeDownload)(PlatformServices& platform,
                                   const std::string& downloaded) = nullptr;
};

// Application bundles started through the system's open tool.
extern const ProjectorProfile kMacProjectorProfile;

// An executable that takes the address as its only argument, started by the launcher itself.
extern const ProjectorProfile kLinuxProjectorProfile;

// A Windows program (.exe) that takes the address as its only argument.
extern const ProjectorProfile kWindowsProjectorProfile;

}  // namespace velquarin
