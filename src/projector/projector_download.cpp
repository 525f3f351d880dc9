/*
 * Runs the dialogs around a missing projector and the download that can supply one. A download
 * goes round a loop: fetch the file to a destination, let the profile put it in place and judge
 * it, and on failure turn the outcome into a two-part text, shown in a box whose answer decides
 * whether to go round again. Boxes with a choice of actions pass through one function that slips
 * in a help button and translates the answer back, so callers compare it with their own button
 * positions. No state outlives a call. The profile's download fields must be filled in before a
 * download is requested, which offersDownload tests.
 */
#include "projector/projector_download.hpp"

#include <utility>
#include <vector>

#include "projector/path_components.hpp"
#include "projector/projector_location.hpp"

namespace velquarin {

namespace {

constexpr const char* kNotFound = "Flash Player não encontrado";
constexpr const char* kNotFoundOffer =
    "O Flash Player pode ser baixado agora, ou você pode escolher um que já tenha.";
constexpr const char* kWindowTitle = "Baixando o Flash Player";
constexpr const char* kTryAgain = "Tentar de novo";
constexpr const char* kChoose = "Escolher…";
constexpr const char* kCancel = "Cancelar";
constexpr const char* kLaterAdvice =
    "Tente de novo mais tarde; se continuar, escolha um Flash Player que você já tenha.";

// The two halves of a failure box: the first becomes the alert's message, the second its
// informative text.
struct FailureText {
  std::string whatHappened;
  std::string whatToDo;
};

// Ends the sentence itself, so callers pass text without a final full stop. With the code "404",
// "Falhou" becomes "Falhou (código 404)."; with an empty code it becomes "Falhou.".
std::string withCode(const std::string& text, const std::string& code) {
  return code.empty() ? text + "." : text + " (código " + code + ").";
}

// The folder is expected already in its readable form, since it is pasted into the sentences as it
// stands. The result's detail is shown for only three outcomes: as a code for notOnServer and
// serverFailed, and as a package name for downloaderMissing.
FailureText describeFailure(const DownloadResult& result, const std::string& folderForUser) {
  switch (result.outcome) {
    case DownloadOutcome::noConnection:
      return {"Não foi possível conectar ao servidor do Flash Player.",
              "Verifique sua conexão com a internet e tente de novo."};
    case DownloadOutcome::notSecure:
      return {"A conexão com o servidor do Flash Player não é segura, e nada foi baixado.",
              "Verifique se a data e a hora do computador estão certas e tente de novo. Se "
              "continuar, a rede pode estar interceptando a conexão: tente em outra rede."};
    case DownloadOutcome::proxyNeedsPassword:
      return {"O proxy da rede pede usuário e senha.",
              "Configure o proxy nas configurações de rede do sistema, ou use outra rede, e "
              "tente de novo."};
    case DownloadOutcome::notOnServer:
      return {withCode("O Flash Player não foi encontrado no servidor", result.detail),
              kLaterAdvice};
    case DownloadOutcome::serverFailed:
      return {withCode("O servidor do Flash Player não está disponível agora", result.detail),
              kLaterAdvice};
    case DownloadOutcome::tooSlow:
      return {"O download do Flash Player parou: nada chegou por muito tempo.",
              "Verifique sua conexão com a internet e tente de novo."};
    case DownloadOutcome::interrupted:
      return {"A conexão caiu no meio do download do Flash Player.",
              "Verifique sua conexão com a internet e tente de novo."};
    case DownloadOutcome::diskFull:
      return {"Não há espaço livre no disco para o Flash Player.",
              "Libere espaço em " + folderForUser + " e tente de novo."};
    case DownloadOutcome::notExpected:
      return {"O arquivo baixado não é o esperado, por isso foi apagado.",
              "Ele pode ter sido trocado ou danificado no caminho. " + std::string(kLaterAdvice)};
    case DownloadOutcome::tooLarge:
      return {"O arquivo baixado é muito maior que o Flash Player, por isso foi apagado.",
              kLaterAdvice};
    case DownloadOutcome::folderNotWritable:
      return {"Não foi possível gravar o Flash Player em " + folderForUser + ".",
              "Verifique se você pode gravar nessa pasta e tente de novo."};
    case DownloadOutcome::downloaderMissing:
      // The detail is the package to install here, so an empty one falls back to the general
      // advice rather than leaving a gap in the sentence.
      return {"Falta a este computador o que é preciso para baixar o Flash Player.",
              result.detail.empty()
                  ? std::string(kLaterAdvice)
                  : "Instale o pacote " + result.detail +
                        " e tente de novo, ou escolha um Flash Player que você já tenha."};
    // The first two are handled by downloadProjector before it asks for a text; they are listed
    // because the switch has no default, which lets a compiler warn when a new outcome is left
    // out.
    case DownloadOutcome::downloaded:
    case DownloadOutcome::cancelled:
    case DownloadOutcome::failed:
      break;
  }
  return {"Não foi possível baixar o Flash Player.", kLaterAdvice};
}

// For the launcher's log, which a helper may read.
std::string_view outcomeName(DownloadOutcome outcome) {
  // The names are string literals, so the returned view stays valid for the whole run. An outcome
  // that matches no case is logged as "failed".
  switch (outcome) {
    case DownloadOutcome::downloaded:
      return "downloaded";
    case DownloadOutcome::cancelled:
      return "cancelled";
    case DownloadOutcome::noConnection:
      return "noConnection";
    case DownloadOutcome::notSecure:
      return "notSecure";
    case DownloadOutcome::proxyNeedsPassword:
      return "proxyNeedsPassword";
    case DownloadOutcome::notOnServer:
      return "notOnServer";
    case DownloadOutcome::serverFailed:
      return "serverFailed";
    case DownloadOutcome::tooSlow:
      return "tooSlow";
    case DownloadOutcome::interrupted:
      return "interrupted";
    case DownloadOutcome::diskFull:
      return "diskFull";
    case DownloadOutcome::notExpected:
      return "notExpected";
    case DownloadOutcome::tooLarge:
      return "tooLarge";
    case DownloadOutcome::folderNotWritable:
      return "folderNotWritable";
    case DownloadOutcome::downloaderMissing:
      return "downloaderMissing";
    case DownloadOutcome::failed:
      break;
  }
  return "failed";
}

enum class AfterFailure { tryAgain, pick, cancel };

// Closing the box by its cancel button and choosing "Cancelar" are the same answer. The box goes
// through runProjectorBox, so a help button never shows up among the answers here.
AfterFailure askAfterFailure(PlatformServices& platform, const ProjectorProfile& profile,
                             const FailureText& text) {
  // These positions must follow the order of the buttons list below; moving a button without its
  // index would give the user a different action from the one on the label.
  constexpr std::size_t kTryAgainIndex = 0;
  constexpr std::size_t kChooseIndex = 1;
  constexpr std::size_t kCancelIndex = 2;
  const AlertRequest box{
      .messageText = text.whatHappened,
      .informativeText = text.whatToDo,
      .buttons = {kTryAgain, kChoose, kCancel},
      .defaultButton = kTryAgainIndex,
      .cancelButton = kCancelIndex,
  };
  switch (runProjectorBox(platform, profile, box)) {
    case kTryAgainIndex:
      return AfterFailure::tryAgain;
    case kChooseIndex:
      return AfterFailure::pick;
    default:
      return AfterFailure::cancel;
  }
}

// One decimal, a comma before it, as Brazilian Portuguese writes numbers.
std::string megabytes(std::uint64_t bytes) {
  // A megabyte is a million bytes here, while kMostDownloadBytes is counted in powers of two: that
  // limit of 268435456 bytes would read "268,4".
  constexpr std::uint64_t kTenthOfMegabyte = 100000;
  // Adding half a tenth before the integer division rounds to the nearest tenth. For 3250000
  // bytes, 3300000 / 100000 gives 33 and so "3,3"; one byte fewer gives 32 and "3,2".
  const std::uint64_t tenths = (bytes + kTenthOfMegabyte / 2) / kTenthOfMegabyte;
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

}  // namespace

// downloadProjector calls both function pointers without testing them, so this must hold before it
// is called. The hash and the help page play no part in the answer.
bool offersDownload(const ProjectorProfile& profile) {
  return !profile.download.url.empty() && profile.downloadDestination != nullptr &&
         profile.placeDownload != nullptr;
}

std::size_t runProjectorBox(PlatformServices& platform, const ProjectorProfile& profile,
                            const AlertRequest& box) {
  // With no help page there is nothing to insert, and the platform's index is already the
  // caller's.
  if (profile.download.helpUrl.empty()) return platform.runAlertWithButtons(box);
  // The order is the same in every box: the default first, "Cancelar" last, "Ajuda" just before.
  AlertRequest withHelp = box;
  // A cancel button that is also the default, as in a box with a single "OK", does not count: the
  // help button then goes after it instead of taking the first place.
  const bool cancelIsLast = !box.buttons.empty() && box.cancelButton + 1 == box.buttons.size() &&
                            box.cancelButton != box.defaultButton;
  // For three buttons with cancel at 2, help takes index 2 and cancel moves to 3. For a lone "OK",
  // help is appended at index 1 and nothing moves.
  const std::size_t helpIndex = cancelIsLast ? box.cancelButton : box.buttons.size();
  withHelp.buttons.insert(withHelp.buttons.begin() + static_cast<std::ptrdiff_t>(helpIndex),
                          std::string(kHelpButton));
  // Both indices still use the caller's numbering, so the ones at or after the insertion point
  // move up by one to stay on the same buttons.
  if (withHelp.defaultButton >= helpIndex) ++withHelp.defaultButton;
  if (withHelp.cancelButton >= helpIndex) ++withHelp.cancelButton;
  for (;;) {
    const std::size_t chosen = platform.runAlertWithButtons(withHelp);
    // Undoes the shift for the caller: with help at 2, an answer of 3 comes back as 2, while 0 and
    // 1 come back unchanged.
    if (chosen != helpIndex) return chosen > helpIndex ? chosen - 1 : chosen;
    // Whether or not the page opens, the loop shows the same box again, because asking for help
    // does not answer its question. On failure the address is shown so that the user can still
    // reach it.
    if (!platform.openWebPage(std::string(profile.download.helpUrl))) {
      platform.runAlert("Não foi possível abrir a página de ajuda.",
                        "Abra-a no navegador: " + std::string(profile.download.helpUrl));
    }
  }
}

void showProjectorMessage(PlatformServices& platform, const ProjectorProfile& profile,
                          const std::string& messageText, const std::string& informativeText) {
  // A plain alert is enough when there is no second button. Otherwise the answer is dropped, since
  // "OK" is the only way out of the box.
  if (profile.download.helpUrl.empty()) {
    platform.runAlert(messageText, informativeText);
    return;
  }
  (void)runProjectorBox(platform, profile,
                        {.messageText = messageText,
                         .informativeText = informativeText,
                         .buttons = {"OK"},
                         .defaultButton = 0,
                         .cancelButton = 0});
}

// Does not check that a download is possible; the caller tests offersDownload first.
ProjectorSource askForProjectorSource(PlatformServices& platform, const ProjectorProfile& profile) {
  constexpr std::size_t kDownloadIndex = 0;
  constexpr std::size_t kChooseIndex = 1;
  constexpr std::size_t kCancelIndex = 2;
  const AlertRequest box{
      .messageText = kNotFound,
      .informativeText = kNotFoundOffer,
      .buttons = {std::string(kDownloadButton), kChoose, kCancel},
      .defaultButton = kDownloadIndex,
      .cancelButton = kCancelIndex,
  };
  switch (runProjectorBox(platform, profile, box)) {
    case kDownloadIndex:
      return ProjectorSource::download;
    case kChooseIndex:
      return ProjectorSource::pick;
    default:
      return ProjectorSource::cancel;
  }
}

// Returns only when a projector is in place, the user wants the picker, or the user gives up. The
// default-constructed result means cancelled, which is what the bare returns rely on.
DownloadedProjector downloadProjector(PlatformServices& platform, const ProjectorProfile& profile) {
  // Worked out once, before the loop, so that each new try writes to the same place and the
  // messages name the same folder.
  const std::string destination =
      profile.downloadDestination(platform, downloadFileName(profile.download.url));
  // With no destination there is no folder to name, so the text speaks of the personal folder in
  // general.
  const std::string folderForUser =
      destination.empty()
          ? std::string("sua pasta pessoal")
          : pathForUser(platform, deleteLastPathComponent(destination, profile.pathStyle));
  // The same request serves each try. Its strings are copied from the profile's views, and the
  // progress text is passed as a function for the platform to call.
  const DownloadRequest request{
      .url = std::string(profile.download.url),
      .sha256 = std::string(profile.download.sha256),
      .destination = destination,
      .mostBytes = kMostDownloadBytes,
      .windowTitle = kWindowTitle,
      .cancelButton = kCancel,
      .progressText = &downloadProgressText,
  };
  for (;;) {
    FailureText failure;
    // With nowhere to write, the download is not attempted; the user is told so through the text
    // for an unwritable folder, and can still choose the picker.
    if (destination.empty()) {
      failure = describeFailure({.outcome = DownloadOutcome::folderNotWritable, .detail = {}},
                                folderForUser);
    } else {
      const DownloadResult result = platform.downloadFile(request);
      // The user stopped the download on purpose, so there is no failure box and no log entry.
      if (result.outcome == DownloadOutcome::cancelled) return {};
      if (result.outcome == DownloadOutcome::downloaded) {
        // A finished download is not yet a projector: the path to start is the one the profile
        // gives back, which may differ from the destination.
        PickExamination placed = profile.placeDownload(platform, destination);
        if (placed.outcome == PickExamination::Outcome::usable) {
          return {.outcome = DownloadedProjector::Outcome::placed, .path = std::move(placed.path)};
        }
        // Anything but usable ends up here, including declined, which may carry no text; the
        // general advice then stands in for the explanation.
        failure = {"O Flash Player baixado não pode ser usado neste computador.",
                   placed.whatItIs.empty() ? std::string(kLaterAdvice)
                                           : placed.whatItIs + " " + placed.whatToDo};
      } else {
        // The log gets the fixed name of the outcome and the raw detail, not the translated
        // sentence, so entries stay comparable when the wording changes.
        platform.appendLauncherLog(
            "download do Flash Player falhou: " + std::string(outcomeName(result.outcome)) +
            (result.detail.empty() ? "" : " " + result.detail));
        failure = describeFailure(result, folderForUser);
      }
    }
    // The continue belongs to the enclosing loop, not to the switch, so it starts a new try; the
    // other two answers leave the function.
    switch (askAfterFailure(platform, profile, failure)) {
      case AfterFailure::tryAgain:
        continue;
      case AfterFailure::pick:
        return {.outcome = DownloadedProjector::Outcome::pick, .path = {}};
      case AfterFailure::cancel:
        return {};
    }
  }
}

std::string downloadProgressText(std::uint64_t received, std::optional<std::uint64_t> total) {
  // Tests whether a total is known, not whether it is zero: a known total of 0 still prints "0,0
  // de 0,0 MB".
  if (!total) return megabytes(received) + " MB";
  return megabytes(received) + " de " + megabytes(*total) + " MB";
}

// The result is a view into the address and must not outlive its characters.
std::string_view downloadFileName(std::string_view url) {
  const std::size_t slash = url.rfind('/');
  return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

}  // namespace velquarin
