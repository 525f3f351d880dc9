/*
 * Judges, places and starts a Flash projector on Linux, and offers these steps to the rest of the
 * launcher as the function table kLinuxProjectorProfile. A pick enters at examinePick, which turns
 * away the launcher's own files, sends a tar to examineArchive, and passes everything else through
 * examineFile and then keepPick. A download gets its path from downloadDestination and goes to
 * placeDownload with that same path. Both ways meet in examineFile, so an extracted or downloaded
 * program is judged like one picked by hand. Refusals carry a headline and advice; an empty
 * PickExamination ends a pick without either, as after a cancelled question.
 */
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "projector/archive_pick.hpp"
#include "projector/failed_start.hpp"
#include "projector/kept_pick.hpp"
#include "projector/linux_program.hpp"
#include "projector/linux_start_failure.hpp"
#include "projector/path_components.hpp"
#include "projector/projector_download_source.hpp"
#include "projector/projector_location.hpp"
#include "projector/projector_profile.hpp"
#include "projector/projector_watch.hpp"

namespace velquarin {

namespace {

constexpr std::array<std::string_view, 1> kBundled = {"player/flashplayer"};
// Where a user without root puts one; the first is where a picked archive's projector goes.
constexpr std::array<UserPlace, 2> kUserPlaces = {{
    {.folder = UserFolder::data, .relative = "velquarin/player/flashplayer"},
    {.folder = UserFolder::home, .relative = ".local/bin/flashplayer"},
}};
constexpr std::array<std::string_view, 2> kSystem = {"/usr/local/bin/flashplayer",
                                                     "/usr/bin/flashplayer"};

// Both the entry looked for in an archive and the file name placeDownload works with. It has to
// stay equal to the last component of the first kUserPlaces entry, or a bare download would be
// taken for an archive.
constexpr std::string_view kProjectorName = "flashplayer";
// The launcher under its own name, wherever a copy of it lies, and the scripts it comes with.
constexpr std::string_view kLauncherName = "velquarin-launcher";
// Compared with the whole file name: "install-user" is refused, "install-user.sh" would not be.
constexpr std::array<std::string_view, 3> kLauncherScripts = {"install-user", "uninstall-user",
                                                              "uninstall-linux"};
// Where an ELF's program headers and interpreter lie, and a tar's magic.
constexpr std::size_t kStartBytes = 4096;
constexpr const char* kOwnImage = "/proc/self/exe";

// The launcher's own image is read anew on each call. Failing to read it is no error: the machine
// comparison is then left out, and a startable ELF counts as a program.
LinuxProgramCheck checkFile(PlatformServices& platform, std::string_view start) {
  const std::string own = platform.readFileStart(kOwnImage, kStartBytes).value_or("");
  return checkLinuxProgram(
      start, own, [&platform](const std::string& path) { return platform.fileExistsAtPath(path); });
}

// Asks the user nothing and explains nothing, unlike examineFile, so it suits checks made without
// a pick. For a file that can be read the answer comes from its bytes alone; the file kind is
// consulted only when reading fails, which also makes a directory answer false.
bool isStartableFile(PlatformServices& platform, const std::string& path) {
  if (!platform.fileExistsAtPath(path)) return false;
  const std::optional<std::string> start = platform.readFileStart(path, kStartBytes);
  // A program this user may run but not read cannot be looked into; starting it will tell.
  if (!start) return platform.fileKindAtPath(path) == FileKind::executableFile;
  return checkFile(platform, *start).kind == LinuxProgramCheck::Kind::program;
}

// examineFile calls this only for kinds other than program. A tarArchive still arrives when the
// flashplayer taken out of an archive is itself a tar; it gets the general "not a program" text,
// as archives are opened one level deep.
PickExamination describeRefusal(const LinuxProgramCheck& check) {
  using Kind = LinuxProgramCheck::Kind;
  switch (check.kind) {
    case Kind::program:
    case Kind::tarArchive:
      break;
    case Kind::windowsProgram:
      return refusedPick("Este é um programa para Windows.",
                         "No Linux, escolha o Flash Player Projector para Linux: o arquivo "
                         "flashplayer, que vem em flash_player_sa_linux.x86_64.tar.gz.");
    case Kind::otherMachine:
      return refusedPick(check.fileMachine.empty()
                             ? "Este programa foi feito para outro tipo de processador."
                             : "Este programa foi feito para outro tipo de processador (" +
                                   check.fileMachine + ").",
                         check.ownMachine.empty()
                             ? "Escolha o Flash Player Projector feito para este computador."
                             : "Escolha o Flash Player Projector feito para este computador (" +
                                   check.ownMachine + ").");
    case Kind::needs32BitSupport:
      return refusedPick(
          "Este é um programa de 32 bits, e este sistema não tem o suporte a programas "
          "de 32 bits instalado.",
          "Escolha o Flash Player Projector de 64 bits, ou instale o suporte a "
          "programas de 32 bits do sistema.");
    case Kind::flashMovie:
      return refusedPick("Este é o arquivo do jogo, não o Flash Player.",
                         "Escolha o programa Flash Player Projector, que abre o jogo.");
    case Kind::otherArchive:
      return refusedPick("Este arquivo está compactado.",
                         "Extraia-o e escolha o Flash Player de dentro.");
    case Kind::notAProgram:
      break;
  }
  return refusedPick("Este arquivo não é um programa.",
                     "Escolha o Flash Player Projector: o arquivo flashplayer.");
}

// Gives only the advice; the callers put their own headline before it. `found` needs no advice and
// shares the general text at the end with `unreadable`, which keeps the switch complete without a
// default.
std::string archiveAdvice(ArchiveProjector::Finding finding) {
  using Finding = ArchiveProjector::Finding;
  switch (finding) {
    case Finding::found:
      break;
    case Finding::none:
      return "Ele não contém o Flash Player (um arquivo chamado flashplayer). Escolha o Flash "
             "Player Projector para Linux.";
    case Finding::several:
      return "Ele contém mais de um arquivo chamado flashplayer. Extraia-o e escolha o Flash "
             "Player de dentro.";
    case Finding::notAFile:
      return "O flashplayer dentro dele não é um arquivo comum. Extraia-o e escolha o Flash "
             "Player de dentro.";
    case Finding::tooLarge:
      return "Ele é grande demais para conter só o Flash Player. Extraia-o e escolha o Flash "
             "Player de dentro.";
    case Finding::unsafePath:
      return "Ele tem caminhos que sairiam da pasta onde seria extraído, por isso não será "
             "usado. Escolha outra cópia do Flash Player Projector.";
    case Finding::readerMissing:
      return "Não foi possível abri-lo aqui: extraia o arquivo e escolha o flashplayer de "
             "dentro.";
    case Finding::unreadable:
      break;
  }
  return "Extraia-o e escolha o Flash Player de dentro.";
}

// A browser saves a download without the execute bit; the user who picked it may grant it.
bool userLetsItRun(PlatformServices& platform, const std::string& path) {
  // These constants are positions in the `.buttons` list below, so reordering the buttons means
  // changing them too. Comparing the answer with kAllow makes every other answer count as a no.
  constexpr std::size_t kAllow = 0;
  constexpr std::size_t kCancel = 1;
  const AlertRequest question{
      .messageText = "O arquivo escolhido não pode ser executado.",
      .informativeText =
          "Deseja permitir que " + pathForUser(platform, path) + " seja executado como programa?",
      .buttons = {"Permitir", "Cancelar"},
      .defaultButton = kAllow,
      .cancelButton = kCancel,
  };
  return platform.runAlertWithButtons(question) == kAllow;
}

// Where the bit cannot be set, a copy in a folder of the user's own can take it.
PickExamination grantExecution(PlatformServices& platform, const std::string& path) {
  constexpr const char* kCannotGrant = "Não foi possível permitir que ele seja executado.";
  constexpr const char* kCopyIt = "Copie-o para uma pasta sua, como Downloads, e escolha a cópia.";
  // Each refusal names its cause where one is known and ends with the same way out, a copy in a
  // folder of the user's own. notAFile leaves the switch and gives the empty result, with no
  // message.
  switch (platform.makeExecutableForOwner(path)) {
    case ExecutablePermission::granted:
      return usablePick(path);
    case ExecutablePermission::notAFile:
      break;
    case ExecutablePermission::notPermitted:
      return refusedPick(
          kCannotGrant,
          std::string("Ele pertence a outro usuário, ou está num disco que não guarda "
                      "essa permissão. ") +
              kCopyIt);
    case ExecutablePermission::readOnly:
      return refusedPick(kCannotGrant,
                         std::string("Ele está num disco somente para leitura. ") + kCopyIt);
    case ExecutablePermission::unsupported:
    case ExecutablePermission::failed:
      return refusedPick(kCannotGrant, kCopyIt);
  }
  return {};
}

bool userWantsExtraction(PlatformServices& platform, const std::string& folder) {
  constexpr std::size_t kExtract = 0;
  constexpr std::size_t kCancel = 1;
  const AlertRequest offer{
      .messageText = "Este arquivo compactado contém o Flash Player.",
      .informativeText = "Ele pode ser extraído para " + folder + " e usado a partir de lá.",
      .buttons = {"Extrair e usar", "Cancelar"},
      .defaultButton = kExtract,
      .cancelButton = kCancel,
  };
  return platform.runAlertWithButtons(offer) == kExtract;
}

// A program that passed the check; it may still need the execute bit.
PickExamination acceptProgram(PlatformServices& platform, const std::string& path) {
  // Looks at the file kind again, because the check before it read only bytes and says nothing of
  // the execute bit. A declined question and a path that is no longer a file both end in the empty
  // result.
  switch (platform.fileKindAtPath(path)) {
    case FileKind::executableFile:
      return usablePick(path);
    case FileKind::regularFile:
      if (!userLetsItRun(platform, path)) break;
      // One that is to be copied gets the bit on its copy: the file itself, perhaps on read-only
      // media, is left as it is.
      if (platform.isInPassingPlace(path)) return usablePick(path);
      // Reached only for a file that stays where it is, so the bit must be set on the file itself.
      // The test above has to agree with the one in keepPick: a file let through there without the
      // bit relies on being copied afterwards.
      return grantExecution(platform, path);
    case FileKind::missing:
    case FileKind::directory:
    case FileKind::other:
      break;
  }
  return {};
}

// May put a question to the user, through acceptProgram, but does not copy the file: examinePick
// adds keepPick after it, while the archive and download paths already have the file in the player
// folder.
PickExamination examineFile(PlatformServices& platform, const std::string& path) {
  const std::optional<std::string> start = platform.readFileStart(path, kStartBytes);
  if (!start) {
    return refusedPick("Este arquivo não pôde ser lido.",
                       "Verifique se ele ainda existe e se você pode abri-lo, ou escolha outro.");
  }
  const LinuxProgramCheck check = checkFile(platform, *start);
  if (check.kind != LinuxProgramCheck::Kind::program) return describeRefusal(check);
  return acceptProgram(platform, path);
}

// A tar (compressed or not) that holds one flashplayer: extracted into the user's data folder on
// the user's word, and that copy is the pick.
PickExamination examineArchive(PlatformServices& platform, const std::string& path) {
  ArchiveAccess* archives = platform.archiveAccess();
  // A system without archive access gets a made-up listing with the status readerMissing, so that
  // it takes the same route to its advice as a listing that failed.
  const ArchiveListing listing =
      archives != nullptr
          ? archives->listArchive(path)
          : ArchiveListing{.status = ArchiveListing::Status::readerMissing, .entries = {}};
  // found.path is a view into `listing`, which therefore has to live until the extraction below.
  // Past the next test `archives` is used without a null check; this rests on a readerMissing
  // listing never being answered with `found`.
  const ArchiveProjector found = findProjectorInArchive(listing, kProjectorName);
  if (found.finding != ArchiveProjector::Finding::found) {
    return refusedPick("Este arquivo está compactado.", archiveAdvice(found.finding));
  }
  const UserPlace& place = kUserPlaces.front();
  const std::string dataFolder = platform.userFolderPath(place.folder);
  const std::string destination =
      dataFolder.empty() ? std::string() : appendPathComponent(dataFolder, place.relative);
  const std::string folderForUser = pathForUser(platform, deleteLastPathComponent(destination));
  if (!userWantsExtraction(platform, folderForUser)) return {};
  // Without a data folder there is no destination. The extraction is then counted as failed
  // without being tried, and the message at the end names "sua pasta pessoal" if there is no
  // folder to show.
  const ArchiveExtraction extraction =
      destination.empty()
          ? ArchiveExtraction::failed
          : archives->extractArchiveEntry(path, found.index, std::string(found.path), destination,
                                          kMostArchiveBytes);
  using Finding = ArchiveProjector::Finding;
  switch (extraction) {
    case ArchiveExtraction::extracted: {
      // What was inside is judged like any pick; it may be a program for another machine, and is
      // then not left behind where the launcher would look for a projector.
      PickExamination extracted = examineFile(platform, destination);
      // Anything but a usable result removes the extracted file, including the empty one left when
      // the user declines to let it run.
      if (extracted.outcome != PickExamination::Outcome::usable) {
        (void)archives->removeExtractedFile(destination);
      }
      return extracted;
    }
    // The archive is at fault, not the folder: told as if the listing had shown it.
    case ArchiveExtraction::readerMissing:
      return refusedPick("Este arquivo está compactado.", archiveAdvice(Finding::readerMissing));
    case ArchiveExtraction::entryChanged:
      return refusedPick("Este arquivo está compactado.", archiveAdvice(Finding::unreadable));
    case ArchiveExtraction::tooLarge:
      return refusedPick("Este arquivo está compactado.", archiveAdvice(Finding::tooLarge));
    case ArchiveExtraction::folderNotWritable:
    case ArchiveExtraction::diskFull:
    case ArchiveExtraction::failed:
      break;
  }
  // Reached for trouble at the destination or an unnamed failure, hence the advice about free
  // space, where the cases above blame the archive.
  return refusedPick(
      "O Flash Player não pôde ser extraído.",
      "Verifique se há espaço livre em " +
          (folderForUser.empty() ? std::string("sua pasta pessoal") : folderForUser) +
          ", ou extraia o arquivo e escolha o flashplayer de dentro.");
}

// Picked, the launcher would start itself on every link, and a script of its own would install
// or remove it again.
std::optional<PickExamination> refuseLauncherFile(PlatformServices& platform,
                                                  const std::string& path) {
  const std::string name = lastPathComponent(path);
  // The name catches other copies of the launcher, whatever folder they lie in; the comparison
  // with bundlePath does not depend on the name and so also covers a renamed one.
  if (name == kLauncherName || platform.isSameFile(path, platform.bundlePath())) {
    return refusedPick("Este é o próprio Inicializador Velquarin, não o Flash Player.",
                       "Escolha o Flash Player Projector: o arquivo flashplayer, que vem em "
                       "flash_player_sa_linux.x86_64.tar.gz.");
  }
  for (const std::string_view script : kLauncherScripts) {
    if (name == script) {
      return refusedPick("Este é um script do Inicializador Velquarin, não o Flash Player.",
                         "Escolha o Flash Player Projector: o arquivo flashplayer, que vem em "
                         "flash_player_sa_linux.x86_64.tar.gz.");
    }
  }
  return std::nullopt;
}

PickExamination examinePick(PlatformServices& platform, const ProjectorProfile& profile,
                            const std::string& path) {
  switch (platform.fileKindAtPath(path)) {
    case FileKind::regularFile:
    case FileKind::executableFile:
      break;
    case FileKind::missing:
    case FileKind::directory:
    case FileKind::other:
      return {};
  }
  // Has to come before the content is judged: a "#!" script passes checkLinuxProgram as a program,
  // and the launcher's own image matches its own header, so neither would be refused later.
  if (std::optional<PickExamination> refusal = refuseLauncherFile(platform, path)) {
    return std::move(*refusal);
  }
  // A failed read is not reported here. The pick goes on to examineFile, which reads again and
  // refuses with the message for an unreadable file.
  const std::optional<std::string> start = platform.readFileStart(path, kStartBytes);
  // An archive's projector is extracted into the player folder already.
  if (start && checkFile(platform, *start).kind == LinuxProgramCheck::Kind::tarArchive) {
    return examineArchive(platform, path);
  }
  PickExamination examined = examineFile(platform, path);
  if (examined.outcome != PickExamination::Outcome::usable) return examined;
  // Comes last because only a program that was accepted, and that the user allowed to run, is
  // worth copying. The path is taken from the examination, and the one keepPick returns may be
  // that of the copy.
  return keepPick(platform, profile, examined.path);
}

// The site may host the projector as it is published, in a tar, or the bare program.
bool isTarName(std::string_view name) {
  // "flashplayer.tar.gz" matches through ".tar." in the middle, "flashplayer.tar" and
  // "flashplayer.tgz" through their endings; a bare "flashplayer" does not match.
  return name.ends_with(".tgz") || name.ends_with(".tar") ||
         name.find(".tar.") != std::string_view::npos;
}

// Where a picked archive's projector goes; an archive lands beside it first.
std::string downloadDestination(PlatformServices& platform, std::string_view fileName) {
  // With a data folder of /d, a file name of "p.tar.gz" gives /d/velquarin/player/p.tar.gz. A name
  // that is not a tar's is dropped, and the program is saved as /d/velquarin/player/flashplayer.
  // Without a data folder the result is empty.
  const UserPlace& place = kUserPlaces.front();
  const std::string dataFolder = platform.userFolderPath(place.folder);
  if (dataFolder.empty()) return {};
  std::string projector = appendPathComponent(dataFolder, place.relative);
  if (!isTarName(fileName)) return projector;
  return appendPathComponent(deleteLastPathComponent(projector), fileName);
}

PickExamination placeDownload(PlatformServices& platform, const std::string& downloaded) {
  // Tells a bare program from an archive by the path alone: downloadDestination gives the
  // projector's own path only to a download that is not a tar. With /d/velquarin/player/p.tar.gz
  // the two differ, and the projector is extracted beside the archive.
  const std::string projector =
      appendPathComponent(deleteLastPathComponent(downloaded), kProjectorName);
  if (downloaded == projector) {
    // Its hash is the one the build pinned: it may run without a question.
    (void)platform.makeExecutableForOwner(projector);
    // The result of setting the execute bit is not looked at above, since this examination reads
    // the file kind again: if the bit did not hold, the user is asked as for a picked file.
    PickExamination placed = examineFile(platform, projector);
    // Not left where the launcher would look for a projector.
    if (placed.outcome != PickExamination::Outcome::usable) (void)platform.removeFile(projector);
    return placed;
  }
  ArchiveAccess* archives = platform.archiveAccess();
  const ArchiveListing listing =
      archives != nullptr
          ? archives->listArchive(downloaded)
          : ArchiveListing{.status = ArchiveListing::Status::readerMissing, .entries = {}};
  const ArchiveProjector found = findProjectorInArchive(listing, kProjectorName);
  // The order of the && matters: `archives` may be null, and is used only once a projector was
  // found. The archive is deleted after this, whether or not the extraction worked, so it must not
  // be needed further down.
  const bool extracted =
      found.finding == ArchiveProjector::Finding::found &&
      archives->extractArchiveEntry(downloaded, found.index, std::string(found.path), projector,
                                    kMostArchiveBytes) == ArchiveExtraction::extracted;
  // Only its projector is kept.
  (void)platform.removeFile(downloaded);
  // Tested before `extracted`, which is false in this case too; the other way round, an archive
  // without a projector would be reported as a lack of disk space.
  if (found.finding != ArchiveProjector::Finding::found) {
    return refusedPick("O arquivo baixado não contém um Flash Player que possa ser usado.",
                       archiveAdvice(found.finding));
  }
  if (!extracted) {
    return refusedPick("O Flash Player não pôde ser extraído.",
                       "Verifique se há espaço livre em " +
                           pathForUser(platform, deleteLastPathComponent(projector)) + ".");
  }
  // Extraction says nothing of what the file is, so it is judged now, and removed again unless
  // usable, because the launcher looks for a projector at this very path.
  PickExamination placed = examineFile(platform, projector);
  if (placed.outcome != PickExamination::Outcome::usable) {
    (void)archives->removeExtractedFile(projector);
  }
  return placed;
}

// The first file that can be read decides, even if it names a distribution that is not recognised;
// /usr/lib/os-release is only the fallback for an unreadable /etc/os-release. At most 16384 bytes
// are taken, so anything beyond that is not seen.
LinuxDistribution thisDistribution(PlatformServices& platform) {
  constexpr std::size_t kMostOsRelease = 16384;
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    if (const std::optional<std::string> text = platform.readFileStart(path, kMostOsRelease)) {
      return identifyDistribution(*text);
    }
  }
  return LinuxDistribution::unknown;
}

// No value means success: the projector still runs, or ended with status 0. Otherwise the text to
// show is returned. The distribution is read only after a failure, so a normal start does not pay
// for it.
std::optional<std::string> startDirectly(PlatformServices& platform, const std::string& projector,
                                         const std::string& target) {
  const ProcessRun run = watchProjector(platform, projector, target);
  if (!didStartFail(run)) return std::nullopt;
  return describeLinuxFailedStart(run, lastPathComponent(projector), thisDistribution(platform));
}

}  // namespace

// pickCopyFolder names a folder, while the entries of kUserPlaces name files. The folder is the
// parent of the first entry, so a copied pick called flashplayer lands exactly where that entry
// points, as do extracted and downloaded projectors; changing one path means changing the other.
// askBeforeStart is null because there is no such step on Linux.
const ProjectorProfile kLinuxProjectorProfile = {
    .pathStyle = PathStyle::posix,
    .bundledProjectors = kBundled,
    .userProjectors = kUserPlaces,
    .systemProjectors = kSystem,
    .pickerChoosesDirectories = false,
    .pickerFileType = "",
    .pickerFileTypesName = "",
    .pickerStartsInDownloadsFolder = true,
    .pickCopyFolder = {.folder = UserFolder::data, .relative = "velquarin/player"},
    .isStartable = &isStartableFile,
    .examinePick = &examinePick,
    .askBeforeStart = nullptr,
    .start = &startDirectly,
    .offersAnotherPick = true,
    .remembersPickAfterStart = true,
    .notFoundOffersPick = true,
    .download = {.url = kBuiltProjectorUrl,
                 .sha256 = kBuiltProjectorSha256,
                 .helpUrl = kBuiltHelpUrl},
    .downloadDestination = &downloadDestination,
    .placeDownload = &placeDownload,
};

}  // namespace velquarin
