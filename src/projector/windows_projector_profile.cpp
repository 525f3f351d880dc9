/*
 * Describes to the rest of the launcher how a projector is found, checked, downloaded and started
 * on Windows, as a table of settings and functions. Remembered paths, user picks and downloads all
 * pass through checkFile, which gathers the facts from the platform and leaves the verdict to
 * checkWindowsProgram. Picks and downloads then go on through examinePick, which words each
 * refusal, and examineProgram, which turns away the launcher's own programs before keepPick takes
 * over. A start goes through watchProjector, and a failure comes back as text.
 */
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projector/failed_start.hpp"
#include "projector/kept_pick.hpp"
#include "projector/path_components.hpp"
#include "projector/projector_download_source.hpp"
#include "projector/projector_profile.hpp"
#include "projector/projector_watch.hpp"
#include "projector/windows_program.hpp"
#include "projector/windows_start_failure.hpp"

namespace velquarin {

namespace {

// The names the projector is published under: the plain one, and the standalone download's.
constexpr std::array<std::string_view, 2> kBundled = {"player\\flashplayer.exe",
                                                      "player\\flashplayer_32_sa.exe"};

// What the launcher's own programs (it, its installer and its uninstaller) give as the product in
// their version resources.
constexpr std::string_view kOwnProductName = "Inicializador Velquarin";
// Must stay in lower case, since it is compared with a name that lowerCase has already converted.
constexpr std::string_view kOwnProgramPrefix = "velquarinlauncher";
constexpr const char* kProjectorExample =
    "Escolha o programa do Flash Player Projector, como flashplayer_32_sa.exe.";

// Where the PE headers lie in every program a linker writes.
constexpr std::size_t kStartBytes = 4096;

// Collects what checkWindowsProgram needs: the kind of item, its first bytes and the machines this
// Windows runs programs for.
WindowsProgramCheck checkFile(PlatformServices& platform, const std::string& path) {
  const FileKind kind = platform.fileKindAtPath(path);
  // Folders and other items are turned away before anything is read from them.
  if (kind != FileKind::regularFile && kind != FileKind::executableFile) {
    return WindowsProgramCheck::notAProgram;
  }
  // A file that cannot be read is judged as if it had no bytes. Its name can still mark it as a
  // shortcut, but it cannot come out as program, which takes readable PE headers.
  const std::optional<std::string> start = platform.readFileStart(path, kStartBytes);
  WindowsMachineList* machines = platform.windowsMachineList();
  // Without a machine list the vector is empty, no image counts as runnable, and no file passes as
  // program. The vector is a temporary that lives until the call returns, long enough for the span
  // that views it.
  return checkWindowsProgram(
      path, start.value_or(""),
      machines != nullptr ? machines->windowsProgramMachines() : std::vector<std::uint16_t>{});
}

// A remembered value is checked like a pick: a .bat stored there would run through cmd.exe.
bool isStartableProgram(PlatformServices& platform, const std::string& path) {
  return checkFile(platform, path) == WindowsProgramCheck::program;
}

// Changes ASCII letters only, whatever the locale, and leaves other bytes alone, so multi-byte
// UTF-8 characters stay whole.
std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Picked, the launcher would start itself on every link, and its installer would install it again
// on every "Jogar".
PickExamination examineProgram(PlatformServices& platform, const ProjectorProfile& profile,
                               const std::string& path) {
  // The running launcher is recognised by the file itself, whatever its name, and gets its own
  // message.
  if (platform.isSameFile(path, platform.bundlePath())) {
    return refusedPick("Este é o próprio Inicializador Velquarin, não o Flash Player.",
                       kProjectorExample);
  }
  const std::string name = lowerCase(lastPathComponent(path, PathStyle::windows));
  // Either sign is enough: the file name's prefix, or the product name, which still gives away a
  // copy that was renamed.
  if (name.starts_with(kOwnProgramPrefix) || platform.programProductName(path) == kOwnProductName) {
    // The uninstaller has to be tested first, because "desinstalador" and "uninstall" both contain
    // "instal" and would otherwise be reported as the installer.
    if (name.find("desinstal") != std::string::npos || name.find("uninst") != std::string::npos) {
      return refusedPick("Este é o desinstalador do Inicializador Velquarin, não o Flash Player.",
                         kProjectorExample);
    }
    if (name.find("setup") != std::string::npos || name.find("instal") != std::string::npos) {
      return refusedPick("Este é o instalador do Inicializador Velquarin, não o Flash Player.",
                         kProjectorExample);
    }
    return refusedPick("Este programa faz parte do Inicializador Velquarin, não é o Flash Player.",
                       kProjectorExample);
  }
  return keepPick(platform, profile, path);
}

// Gives each verdict its own reason and advice. Only program leads on to a further check; every
// other verdict ends in a refusal.
PickExamination examinePick(PlatformServices& platform, const ProjectorProfile& profile,
                            const std::string& path) {
  switch (checkFile(platform, path)) {
    case WindowsProgramCheck::program:
      return examineProgram(platform, profile, path);
    case WindowsProgramCheck::needs64Bit:
      return refusedPick("Este é um programa de 64 bits, e este Windows é de 32 bits.",
                         "Escolha a versão de 32 bits (x86) do Flash Player Projector, como "
                         "flashplayer_32_sa.exe.");
    case WindowsProgramCheck::refusedName:
      return refusedPick("Este tipo de arquivo não pode ser usado como Flash Player.",
                         "Escolha o programa do Flash Player Projector, um arquivo .exe como "
                         "flashplayer_32_sa.exe.");
    case WindowsProgramCheck::shortcut:
      return refusedPick("Este arquivo é um atalho, não o programa.",
                         "Escolha o próprio programa do Flash Player Projector, como "
                         "flashplayer_32_sa.exe.");
    case WindowsProgramCheck::otherMachine:
      return refusedPick("Este programa foi feito para outro tipo de processador.",
                         "Escolha o Flash Player Projector para Windows.");
    case WindowsProgramCheck::archive:
      return refusedPick("Este arquivo está compactado.",
                         "Extraia-o e escolha o Flash Player de dentro.");
    case WindowsProgramCheck::flashMovie:
      return refusedPick("Este é o arquivo do jogo, não o Flash Player.",
                         "Escolha o programa Flash Player Projector, que abre o jogo.");
    // These two share the general refusal after the switch: a driver and a text file are equally
    // no program to the user.
    case WindowsProgramCheck::otherSubsystem:
    case WindowsProgramCheck::notAProgram:
      break;
  }
  return refusedPick("Este arquivo não é um programa.",
                     "Escolha o Flash Player Projector, como flashplayer_32_sa.exe.");
}

// The installer's player folder, R\player for the launcher at R\F\Launcher.exe, under the name
// the file has in its address.
std::string downloadDestination(PlatformServices& platform, std::string_view fileName) {
  constexpr PathStyle kStyle = PathStyle::windows;
  // Two components are dropped, the program's name and its folder: C:\Apps\F\Launcher.exe gives
  // C:\Apps, and so a destination in C:\Apps\player.
  const std::string base =
      deleteLastPathComponent(deleteLastPathComponent(platform.bundlePath(), kStyle), kStyle);
  // An empty answer says that there is no folder to download into.
  if (base.empty()) return {};
  return appendPathComponent(appendPathComponent(base, "player", kStyle), fileName, kStyle);
}

// Puts a finished download through the same examination as a pick made by hand, so it can be
// refused for the same reasons.
PickExamination placeDownload(PlatformServices& platform, const std::string& downloaded) {
  // The profile is named directly because this function is not handed one. The file has to stay in
  // place until the examination has read it; if it is then deleted and the deletion fails, the
  // answer remains the same.
  PickExamination placed = examinePick(platform, kWindowsProjectorProfile, downloaded);
  // Not left in the player folder, where the launcher looks for a projector.
  if (placed.outcome != PickExamination::Outcome::usable) (void)platform.removeFile(downloaded);
  return placed;
}

// The empty optional means success here, and a text means failure. A projector still running after
// the watch in watchProjector counts as started.
std::optional<std::string> startDirectly(PlatformServices& platform, const std::string& projector,
                                         const std::string& target) {
  const ProcessRun run = watchProjector(platform, projector, target);
  if (!didStartFail(run)) return std::nullopt;
  // Only the file name goes into the message, not the whole path.
  return describeWindowsFailedStart(run, lastPathComponent(projector, PathStyle::windows));
}

}  // namespace

// The designated initialisers have to follow the order in which ProjectorProfile declares its
// members, or the code does not compile. isStartable and examinePick both rest on checkFile, so a
// pick that was accepted is judged by the same rules when it is remembered later.
const ProjectorProfile kWindowsProjectorProfile = {
    .pathStyle = PathStyle::windows,
    .bundledProjectors = kBundled,
    .userProjectors = {},
    .systemProjectors = {},
    .pickerChoosesDirectories = false,
    .pickerFileType = "exe",
    .pickerFileTypesName = "Programas (*.exe)",
    .pickerStartsInDownloadsFolder = true,
    .pickCopyFolder = {.folder = UserFolder::localData, .relative = "Programs\\Velquarin\\player"},
    .isStartable = &isStartableProgram,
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
