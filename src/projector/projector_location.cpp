#include "projector/projector_location.hpp"

#include <array>
#include <cctype>

#include "projector/path_components.hpp"

namespace velquarin {

namespace {

constexpr std::string_view kPickerTitle = "Selecione seu Flash Player Projector";
constexpr std::string_view kPickerMessage =
    "O Sorvanta não distribui o Flash. Selecione a cópia do Projector que você já possui.";
constexpr long kPickerConfirmed = 1;

std::array<std::string, 4> projectorCandidates(PlatformServices& platform) {
  std::string remembered = platform.stringForKey(std::string(kProjectorPathKey)).value_or("");
  // The launcher ships as R/F/Launcher.app next to an optional R/player folder.
  const std::string baseDirectory =
      deleteLastPathComponent(deleteLastPathComponent(platform.bundlePath()));
  return {std::move(remembered), appendPathComponent(baseDirectory, "player/Flash Player.app"),
          "/Applications/Flash Player.app", "/Applications/Adobe Flash Player.app"};
}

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

}  // namespace

std::optional<std::string> locateProjector(PlatformServices& platform) {
  for (std::string& candidate : projectorCandidates(platform)) {
    // Whatever the remembered path names is used: the user chose it.
    if (!candidate.empty() && platform.fileExistsAtPath(candidate)) {
      return std::move(candidate);
    }
  }
  return askUserForProjector(platform);
}

std::optional<std::string> askUserForProjector(PlatformServices& platform) {
  OpenPanelRequest request;
  request.title = kPickerTitle;
  request.message = kPickerMessage;
  request.canChooseFiles = true;
  request.canChooseDirectories = true;
  request.allowsMultipleSelection = false;
  request.allowedFileTypes = {"app"};

  // Some panels keep a selection after Cancel, so the paths count only on confirmation.
  OpenPanelResponse response = platform.runOpenPanel(request);
  if (response.result != kPickerConfirmed || response.paths.empty()) {
    return std::nullopt;
  }
  std::string picked = std::move(response.paths.front());
  if (!isApplicationExtension(pathExtension(picked)) || !platform.fileExistsAtPath(picked)) {
    return std::nullopt;
  }
  platform.setStringForKey(picked, std::string(kProjectorPathKey));
  return picked;
}

}  // namespace velquarin
