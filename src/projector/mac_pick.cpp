/*
 * Judges what the user picked on a Mac and answers with a usable path or a refusal that says what
 * to do next. examineMacPick sorts picks by file kind: plain files go to examineFile, which
 * refuses them or passes a disk image on, while directories go to examineMacBundle. The disk image
 * route comes back to examineMacBundle too, so every bundle accepted here passes the same check.
 * Copying, where needed, comes after that check.
 */
#include "projector/mac_pick.hpp"

#include <optional>
#include <vector>

#include "projector/file_signature.hpp"
#include "projector/mac_bundle.hpp"
#include "projector/mac_disk_image_pick.hpp"
#include "projector/path_components.hpp"
#include "projector/projector_location.hpp"

namespace velquarin {

namespace {

constexpr const char* kChooseTheApp =
    "Escolha o Flash Player Projector: o aplicativo Flash Player.";

// Expects a check that examineMacBundle has not accepted. The two startable values are listed only
// to complete the switch; they would fall through to the general refusal at the end. With no
// default case, a compiler can warn when a new check has no sentence.
PickExamination refuseBundle(MacBundleCheck check, const std::string& path) {
  switch (check) {
    case MacBundleCheck::application:
    case MacBundleCheck::needsRosetta:
      break;
    // Having no bundle structure reads differently by name: a folder called "X.app" is described
    // as a broken application, any other as a plain folder.
    case MacBundleCheck::notABundle:
      return refusedPick(hasPathExtension(path, "app")
                             ? "Este aplicativo não diz qual é o seu programa."
                             : "Esta pasta não é um aplicativo.",
                         kChooseTheApp);
    case MacBundleCheck::noExecutable:
      return refusedPick("O programa de dentro deste aplicativo está faltando.",
                         "Baixe o Flash Player Projector de novo e escolha a cópia nova.");
    case MacBundleCheck::notAProgram:
      return refusedPick("O programa de dentro deste aplicativo não é um programa do macOS.",
                         "Escolha o Flash Player Projector para macOS.");
    case MacBundleCheck::ownBundle:
      return refusedPick("Este é o próprio Inicializador Velquarin, não o Flash Player.",
                         "Escolha o Flash Player Projector, que abre o jogo.");
    case MacBundleCheck::tooOld:
      return refusedPick("Este Flash Player é antigo demais para este Mac.",
                         "Ele foi feito para processadores PowerPC ou para programas de 32 bits, "
                         "que o macOS não abre mais. Escolha um Flash Player Projector mais novo, "
                         "de 64 bits.");
    case MacBundleCheck::appleSiliconOnly:
      return refusedPick("Este Flash Player foi feito só para Macs com Apple silicon.",
                         "Escolha um Flash Player Projector para Macs com processador Intel.");
  }
  return refusedPick("Este item não é um aplicativo.", kChooseTheApp);
}

// The order of the tests decides the answer: game file, disk image, archive, then anything else.
// Only the disk image branch can lead to a usable pick.
PickExamination examineFile(PlatformServices& platform, const ProjectorProfile& profile,
                            const std::string& path) {
  // A file that cannot be read goes on as empty text, so the extension tests below still get their
  // say.
  const FileSignature signature =
      identifyFile(platform.readFileStart(path, 512).value_or(std::string()));
  if (signature == FileSignature::flashMovie || hasPathExtension(path, "swf")) {
    return refusedPick("Este é o arquivo do jogo, não o Flash Player.",
                       "Escolha o aplicativo Flash Player Projector, que abre o jogo.");
  }
  // Chosen by name alone, and ahead of the archive test, so a .dmg is attached even if its first
  // bytes look like an archive.
  if (hasPathExtension(path, "dmg")) return examineDiskImagePick(platform, profile, path);
  if (isArchive(signature) || hasPathExtension(path, "zip")) {
    return refusedPick("Este arquivo está compactado.",
                       "Abra-o no Finder, que o extrai ao lado, e escolha o Flash Player "
                       "extraído.");
  }
  return refusedPick("Este arquivo não é um aplicativo.", kChooseTheApp);
}

// Compares text only, case included, and resolves no links. The size test comes first so that the
// index stays in range, and the separator test keeps out siblings: for "/Users/ana/Downloads" (20
// characters), "/Users/ana/Downloads/A.app" has "/" at index 20 and passes, while
// "/Users/ana/Downloads2/A.app" has "2" there and fails. The folder itself is not inside itself.
bool isInside(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() + 1 && path.starts_with(folder) &&
         path[folder.size()] == '/';
}

// A pick on a disk image is gone once it is ejected, and one in Downloads is run by App
// Translocation from a random read-only copy; either is copied to where the launcher looks.
bool mustBeCopied(PlatformServices& platform, MacSystem& mac, const std::string& path) {
  // An unknown volume alone is no reason to copy; the Downloads test then decides.
  switch (mac.volumeKind(path)) {
    case VolumeKind::readOnly:
    case VolumeKind::diskImage:
      return true;
    case VolumeKind::unknown:
    case VolumeKind::writable:
      break;
  }
  const std::string home = platform.userFolderPath(UserFolder::home);
  // Without the home test, an empty home would give the relative path "Downloads".
  return !home.empty() && isInside(path, appendPathComponent(home, "Downloads"));
}

// Tries the place beside the launcher, then the one under the user's home, and stops at the first
// copy that succeeds. The result names the copy, not the original pick.
PickExamination copyToOwnPlace(PlatformServices& platform, const ProjectorProfile& profile,
                               MacSystem& mac, const std::string& path) {
  std::vector<std::string> places = {firstBundledPath(platform, profile)};
  if (const std::string home = platform.userFolderPath(UserFolder::home); !home.empty()) {
    places.push_back(appendPathComponent(home, kMacUserProjector));
  }
  for (const std::string& place : places) {
    // A place that is the pick itself is skipped, so a bundle is never copied onto itself; a
    // failed copy just moves on to the next place.
    if (!place.empty() && place != path && mac.copyBundle(path, place)) return usablePick(place);
  }
  return refusedPick(
      "O Flash Player não pôde ser copiado para um lugar onde o Inicializador o encontre.",
      "Arraste o Flash Player para a pasta Aplicativos com o Finder e escolha a "
      "cópia de lá.");
}

}  // namespace

// A bundle is a directory on disk, so only directories go on to the bundle check.
PickExamination examineMacPick(PlatformServices& platform, const ProjectorProfile& profile,
                               const std::string& path) {
  MacSystem* mac = platform.macSystem();
  if (mac == nullptr) return {};
  switch (platform.fileKindAtPath(path)) {
    case FileKind::directory:
      break;
    case FileKind::regularFile:
    case FileKind::executableFile:
      return examineFile(platform, profile, path);
    case FileKind::missing:
    case FileKind::other:
      return refusedPick("O item escolhido não pôde ser aberto.",
                         "Verifique se ele ainda existe, ou escolha outro.");
  }
  // The need for a copy is worked out from the original location here, but acted on only once the
  // bundle has passed.
  return examineMacBundle(platform, profile, path, mustBeCopied(platform, *mac, path));
}

// The check runs on the bundle where it lies, before any copying, so a refused one leaves nothing
// behind in the launcher's folders.
PickExamination examineMacBundle(PlatformServices& platform, const ProjectorProfile& profile,
                                 const std::string& path, bool copy) {
  MacSystem* mac = platform.macSystem();
  if (mac == nullptr) return {};
  const MacBundleCheck check = checkMacBundle(platform, *mac, path);
  // A bundle that needs Rosetta is accepted here because askBeforeMacStart deals with Rosetta at
  // the start.
  if (check != MacBundleCheck::application && check != MacBundleCheck::needsRosetta) {
    return refuseBundle(check, path);
  }
  return copy ? copyToOwnPlace(platform, profile, *mac, path) : usablePick(path);
}

}  // namespace velquarin
