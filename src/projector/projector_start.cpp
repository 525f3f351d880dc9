#include "projector/projector_start.hpp"

#include "projector/projector_location.hpp"

namespace velquarin {

namespace {

constexpr const char* kNotFound = "Flash Player não encontrado";
constexpr const char* kNotFoundAdvice =
    "Instale ou localize o Adobe Flash Player Projector e tente abrir o jogo novamente.";
constexpr const char* kCannotOpen = "Não foi possível abrir o Flash Player";

// Whether the user, told why the projector did not start, asks for another one.
bool userWantsAnotherPick(PlatformServices& platform, const std::string& failure) {
  constexpr std::size_t kOk = 0;
  constexpr std::size_t kChooseAnother = 1;
  const AlertRequest box{
      .messageText = kCannotOpen,
      .informativeText = failure,
      .buttons = {"OK", "Escolher outro…"},
      .defaultButton = kOk,
      .cancelButton = kOk,
  };
  return platform.runAlertWithButtons(box) == kChooseAnother;
}

}  // namespace

void startProjector(PlatformServices& platform, const ProjectorProfile& profile,
                    const std::optional<std::string>& projector, const std::string& target) {
  if (!projector) {
    platform.runAlert(kNotFound, kNotFoundAdvice);
    platform.terminate();
    return;
  }
  std::string current = *projector;
  while (const std::optional<std::string> failure = profile.start(platform, current, target)) {
    if (!profile.offersAnotherPick) {
      platform.runAlert(kCannotOpen, *failure);
      break;
    }
    // A remembered projector that no longer runs would fail the same way on every link, so the
    // box is also the way out of it: another pick replaces it and starts on the same target.
    if (!userWantsAnotherPick(platform, *failure)) break;
    ProjectorPick pick = pickProjector(platform, profile);
    if (pick.outcome == ProjectorPick::Outcome::cancelled) break;
    if (pick.outcome == ProjectorPick::Outcome::unusable) {
      platform.runAlert(kNotFound, kNotFoundAdvice);
      break;
    }
    current = std::move(pick.path);
  }
  platform.terminate();
}

}  // namespace velquarin
