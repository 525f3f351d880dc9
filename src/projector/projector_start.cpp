#include "projector/projector_start.hpp"

#include <chrono>

#include "projector/projector_download.hpp"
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

// Says that no projector was found; what the user asks for from there.
ProjectorSource askAfterNotFound(PlatformServices& platform, const ProjectorProfile& profile) {
  if (offersDownload(profile)) return askForProjectorSource(platform, profile);
  if (!profile.notFoundOffersPick) {
    showProjectorMessage(platform, profile, kNotFound, kNotFoundAdvice);
    return ProjectorSource::cancel;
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
  return runProjectorBox(platform, profile, box) == kChoose ? ProjectorSource::pick
                                                            : ProjectorSource::cancel;
}

// Whether the user, told why the projector did not start, asks for another one.
bool userWantsAnotherPick(PlatformServices& platform, const ProjectorProfile& profile,
                          const std::string& failure) {
  constexpr std::size_t kChooseAnother = 0;
  constexpr std::size_t kOk = 1;
  const AlertRequest box{
      .messageText = kCannotOpen,
      .informativeText = failure,
      .buttons = {"Escolher outro…", "OK"},
      .defaultButton = kChooseAnother,
      .cancelButton = kOk,
  };
  return runProjectorBox(platform, profile, box) == kChooseAnother;
}

// A pick that failed is never kept: what the next run finds is what was remembered before.
void rememberStartedPick(PlatformServices& platform, const std::string& projector) {
  const SettingsWrite write = platform.setStringForKey(projector, std::string(kProjectorPathKey));
  if (!write.saved()) platform.runAlert(kChoiceNotSaved, describeUnsavedChoice(write));
}

}  // namespace

void startProjector(PlatformServices& platform, const ProjectorProfile& profile,
                    const std::optional<LocatedProjector>& located, const std::string& target) {
  enum class Step { start, notFound, pick, download, end };
  std::optional<LocatedProjector> current = located;
  // A downloaded projector is remembered, like a pick, once it has started.
  bool rememberAfterStart = profile.remembersPickAfterStart;
  Step step = current ? Step::start : Step::notFound;
  while (step != Step::end) {
    switch (step) {
      case Step::start: {
        step = Step::end;
        // A double click on "Jogar": the first launcher's game is already on its way.
        if (!platform.claimProjectorStart(target, kOneGamePerClick)) break;
        const StartAnswer answer = profile.askBeforeStart != nullptr
                                       ? profile.askBeforeStart(platform, current->path)
                                       : StartAnswer::start;
        if (answer == StartAnswer::stop) break;
        const std::optional<std::string> failure = profile.start(platform, current->path, target);
        if (!failure || answer == StartAnswer::startLeavingTheRestToTheSystem) {
          if (current->picked && rememberAfterStart) rememberStartedPick(platform, current->path);
        } else if (!profile.offersAnotherPick) {
          showProjectorMessage(platform, profile, kCannotOpen, *failure);
        } else if (userWantsAnotherPick(platform, profile, *failure)) {
          // A remembered projector that no longer runs would fail the same way on every link, so
          // the box is also the way out of it: another pick starts on the same target.
          step = Step::pick;
        }
        break;
      }
      case Step::notFound:
        switch (askAfterNotFound(platform, profile)) {
          case ProjectorSource::download:
            step = Step::download;
            break;
          case ProjectorSource::pick:
            step = Step::pick;
            break;
          case ProjectorSource::cancel:
            step = Step::end;
            break;
        }
        break;
      case Step::pick: {
        ProjectorPick pick = pickProjector(platform, profile);
        current.reset();
        rememberAfterStart = profile.remembersPickAfterStart;
        switch (pick.outcome) {
          case ProjectorPick::Outcome::picked:
            current = LocatedProjector{.path = std::move(pick.path), .picked = true};
            step = Step::start;
            break;
          case ProjectorPick::Outcome::downloadAsked:
            step = Step::download;
            break;
          case ProjectorPick::Outcome::unusable:
            step = Step::notFound;
            break;
          case ProjectorPick::Outcome::cancelled:
            // Where a download is offered, the picker was one way among others to get one.
            step = offersDownload(profile) ? Step::notFound : Step::end;
            break;
          case ProjectorPick::Outcome::notShown:
            step = Step::end;
            break;
        }
        break;
      }
      case Step::download: {
        DownloadedProjector downloaded = downloadProjector(platform, profile);
        step = Step::end;
        if (downloaded.outcome == DownloadedProjector::Outcome::placed) {
          current = LocatedProjector{.path = std::move(downloaded.path), .picked = true};
          rememberAfterStart = true;
          step = Step::start;
        } else if (downloaded.outcome == DownloadedProjector::Outcome::pick) {
          step = Step::pick;
        }
        break;
      }
      case Step::end:
        break;
    }
  }
  platform.terminate();
}

}  // namespace velquarin
