#include "projector/projector_start.hpp"

#include <chrono>

#include "projector/projector_location.hpp"
#include "projector/unsaved_choice.hpp"

namespace velquarin {

namespace {

constexpr const char* kNotFound = "Flash Player não encontrado";
constexpr const char* kNotFoundAdvice =
    "Instale ou localize o Adobe Flash Player Projector e tente abrir o jogo novamente.";
constexpr const char* kCannotOpen = "Não foi possível abrir o Flash Player";
// How long after its start a projector for the same target stands for a new click's game.
constexpr std::chrono::seconds kOneGamePerClick{10};

// Says that no projector was found; true when the user asks for the picker from there.
bool userPicksAfterNotFound(PlatformServices& platform, const ProjectorProfile& profile) {
  if (!profile.notFoundOffersPick) {
    platform.runAlert(kNotFound, kNotFoundAdvice);
    return false;
  }
  constexpr std::size_t kChoose = 0;
  constexpr std::size_t kOk = 1;
  std::string advice = kNotFoundAdvice;
  if (const std::string place = firstBundledPlace(platform, profile); !place.empty()) {
    advice += " Ele pode ficar em " + place + ", ou você pode escolher onde ele está.";
  }
  const AlertRequest box{
      .messageText = kNotFound,
      .informativeText = advice,
      .buttons = {"Escolher…", "OK"},
      .defaultButton = kChoose,
      .cancelButton = kOk,
  };
  return platform.runAlertWithButtons(box) == kChoose;
}

// Whether the user, told why the projector did not start, asks for another one.
bool userWantsAnotherPick(PlatformServices& platform, const std::string& failure) {
  constexpr std::size_t kChooseAnother = 0;
  constexpr std::size_t kOk = 1;
  const AlertRequest box{
      .messageText = kCannotOpen,
      .informativeText = failure,
      .buttons = {"Escolher outro…", "OK"},
      .defaultButton = kChooseAnother,
      .cancelButton = kOk,
  };
  return platform.runAlertWithButtons(box) == kChooseAnother;
}

// A pick that failed is never kept: what the next run finds is what was remembered before.
void rememberStartedPick(PlatformServices& platform, const std::string& projector) {
  const SettingsWrite write = platform.setStringForKey(projector, std::string(kProjectorPathKey));
  if (!write.saved()) platform.runAlert(kChoiceNotSaved, describeUnsavedChoice(write));
}

}  // namespace

void startProjector(PlatformServices& platform, const ProjectorProfile& profile,
                    const std::optional<LocatedProjector>& located, const std::string& target) {
  std::optional<LocatedProjector> current = located;
  for (;;) {
    if (current) {
      // A double click on "Jogar": the first launcher's game is already on its way.
      if (!platform.claimProjectorStart(target, kOneGamePerClick)) break;
      const StartAnswer answer = profile.askBeforeStart != nullptr
                                     ? profile.askBeforeStart(platform, current->path)
                                     : StartAnswer::start;
      if (answer == StartAnswer::stop) break;
      const std::optional<std::string> failure = profile.start(platform, current->path, target);
      if (!failure || answer == StartAnswer::startLeavingTheRestToTheSystem) {
        if (current->picked && profile.remembersPickAfterStart) {
          rememberStartedPick(platform, current->path);
        }
        break;
      }
      if (!profile.offersAnotherPick) {
        platform.runAlert(kCannotOpen, *failure);
        break;
      }
      // A remembered projector that no longer runs would fail the same way on every link, so the
      // box is also the way out of it: another pick starts on the same target.
      if (!userWantsAnotherPick(platform, *failure)) break;
    } else if (!userPicksAfterNotFound(platform, profile)) {
      break;
    }
    ProjectorPick pick = pickProjector(platform, profile);
    if (pick.outcome == ProjectorPick::Outcome::cancelled ||
        pick.outcome == ProjectorPick::Outcome::notShown) {
      break;
    }
    current.reset();
    if (pick.outcome == ProjectorPick::Outcome::picked) {
      current = LocatedProjector{.path = std::move(pick.path), .picked = true};
    }
  }
  platform.terminate();
}

}  // namespace velquarin
