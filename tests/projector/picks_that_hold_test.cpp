// Picks that hold, on both desktop profiles: the launcher's own files are refused, and a pick in a
// place that does not last is copied into the player folder, the copy being what is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_fixtures.hpp"
#include "projector/projector_location.hpp"
#include "projector/projector_profile.hpp"
#include "projector/projector_start.hpp"
#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::addFile;
using ::velquarin::testing::peStart;
using ::velquarin::testing::RecordingPlatform;
using ::velquarin::testing::runAsX86_64;
using ::velquarin::testing::x86_64Program;

const std::string kTarget = "https://sorvanta.com.br/spacemap/preloader.swf";
const std::string kLinuxLauncher = "/home/u/.local/lib/velquarin/launcher/velquarin-launcher";
const std::string kWindowsLauncher =
    "C:\\Users\\joão\\AppData\\Local\\Programs\\Velquarin\\Launcher\\VelquarinLauncher.exe";
const std::string kLocalAppData = "C:\\Users\\joão\\AppData\\Local";
constexpr std::uint16_t kPeI386 = 0x014c;

// One file that must not be accepted as a projector. An empty productName means that none is
// recorded for the path, and whatItIs is the exact message expected in the box.
struct OwnFileCase {
  std::string path;
  std::string productName;  // Windows only
  std::string whatItIs;
};

// The pick is refused with the box's message and advice; nothing is stored or copied.
void expectOwnFileRefused(RecordingPlatform& platform, const ProjectorProfile& profile,
                          const OwnFileCase& c, const std::string& whatToDo) {
  // The callers use one platform for all their cases, so what the previous case recorded has to go
  // first. Otherwise the count of one box below would fail from the second case on.
  platform.alertsWithButtons.clear();
  platform.calls.clear();
  platform.onOpenPanel = [&c](const OpenPanelRequest&) { return OpenPanelResponse{1, {c.path}}; };
  // Cancelling ends the pick after its first box. Choosing "Escolher outro…" instead would ask the
  // panel again, and it would return the same refused path.
  platform.onAlertWithButtons = [](const AlertRequest& box) { return box.cancelButton; };

  EXPECT_EQ(pickProjector(platform, profile).outcome, ProjectorPick::Outcome::cancelled) << c.path;

  // A failed ASSERT leaves only this helper, so the caller's loop still goes on to the remaining
  // cases. It also guards the indexing of the first box below.
  ASSERT_EQ(platform.alertsWithButtons.size(), 1U) << c.path;
  EXPECT_EQ(platform.alertsWithButtons[0].messageText, c.whatItIs) << c.path;
  EXPECT_EQ(platform.alertsWithButtons[0].informativeText, whatToDo) << c.path;
  EXPECT_EQ(platform.alertsWithButtons[0].buttons,
            (std::vector<std::string>{"Escolher outro…", "Cancelar"}));
  // Recorded calls carry their arguments after the name, so they are matched by prefix. That
  // catches a store under any key and a copy to any destination.
  for (const std::string& call : platform.calls) {
    EXPECT_FALSE(call.starts_with("setStringForKey") || call.starts_with("copyProgramForUser"))
        << c.path << ": " << call;
  }
}

// The launcher is known here by its path, by being the same file under another name, and by its
// own file name in another folder. The scripts are known while holding nothing but a shebang line,
// so what they contain beyond that plays no part.
TEST(PicksThatHold, TheLinuxLauncherAndItsScriptsAreRefused) {
  RecordingPlatform platform;
  platform.bundle = kLinuxLauncher;
  runAsX86_64(platform);
  const std::string launcher = "Este é o próprio Inicializador Velquarin, não o Flash Player.";
  const std::string script = "Este é um script do Inicializador Velquarin, não o Flash Player.";
  const std::vector<OwnFileCase> cases = {
      {kLinuxLauncher, "", launcher},
      // The link in ~/.local/bin, or a hard link: the same device and inode under another name.
      {"/home/u/Downloads/fp", "", launcher},
      // Another copy of it, as the unpacked archive holds one.
      {"/home/u/Downloads/velquarin/lib/velquarin/launcher/velquarin-launcher", "", launcher},
      {"/home/u/Downloads/velquarin/install-user", "", script},
      {"/home/u/.local/lib/velquarin/uninstall-user", "", script},
  };
  // The pair makes the platform report both paths as one file. The name fp and its x86-64 contents
  // alone would look like any other program.
  platform.sameFiles.insert({"/home/u/Downloads/fp", kLinuxLauncher});
  for (const OwnFileCase& c : cases) {
    // The expected message also selects the contents: script cases get a shebang line, the others
    // a valid x86-64 program. The latter could run on this machine, so the refusal can't come from
    // the processor check.
    addFile(platform, c.path, c.whatItIs == script ? "#!/bin/bash\n" : x86_64Program());
    expectOwnFileRefused(platform, kLinuxProjectorProfile, c,
                         "Escolha o Flash Player Projector: o arquivo flashplayer, que vem em "
                         "flash_player_sa_linux.x86_64.tar.gz.");
  }
}

// All files here start with the same PE bytes, so the path and the product name are what tell them
// apart. The setup file is recognised by name with no product name recorded. "programa (1).exe"
// and "instalar.exe" share a product name yet get different messages, so the file name still picks
// the wording.
TEST(PicksThatHold, TheWindowsLauncherItsInstallerAndItsUninstallerAreRefused) {
  RecordingPlatform platform;
  platform.bundle = kWindowsLauncher;
  const std::vector<OwnFileCase> cases = {
      {kWindowsLauncher, "Inicializador Velquarin",
       "Este é o próprio Inicializador Velquarin, não o Flash Player."},
      {"C:\\Users\\joão\\Downloads\\VelquarinLauncher-1.0.0-setup.exe", "",
       "Este é o instalador do Inicializador Velquarin, não o Flash Player."},
      // Renamed by the browser, it still says what it is in its version resource.
      {"C:\\Users\\joão\\Downloads\\programa (1).exe", "Inicializador Velquarin",
       "Este programa faz parte do Inicializador Velquarin, não é o Flash Player."},
      {"C:\\Users\\joão\\Downloads\\instalar.exe", "Inicializador Velquarin",
       "Este é o instalador do Inicializador Velquarin, não o Flash Player."},
      {"C:\\Users\\joão\\AppData\\Local\\Programs\\Velquarin\\Launcher\\Desinstalar.exe",
       "Inicializador Velquarin",
       "Este é o desinstalador do Inicializador Velquarin, não o Flash Player."},
  };
  for (const OwnFileCase& c : cases) {
    addFile(platform, c.path, peStart(kPeI386), FileKind::regularFile);
    // An empty name is left out of the map instead of being stored as an empty string, so the
    // platform has no entry for that path.
    if (!c.productName.empty()) platform.productNames[c.path] = c.productName;
    expectOwnFileRefused(platform, kWindowsProjectorProfile, c,
                         "Escolha o programa do Flash Player Projector, como "
                         "flashplayer_32_sa.exe.");
  }

  // Another program with a version resource of its own is a projector.
  const std::string projector = "C:\\Jogos\\flashplayer_32_sa.exe";
  addFile(platform, projector, peStart(kPeI386), FileKind::regularFile);
  platform.productNames[projector] = "Shockwave Flash";
  // The helper's handlers are still installed at this point, and the panel would keep returning
  // the last refused path unless it is replaced.
  platform.onOpenPanel = [&](const OpenPanelRequest&) { return OpenPanelResponse{1, {projector}}; };
  const ProjectorPick pick = pickProjector(platform, kWindowsProjectorProfile);
  EXPECT_EQ(pick.outcome, ProjectorPick::Outcome::picked);
  EXPECT_EQ(pick.path, projector);
}

// A pick and where its copy belongs. The profile is held by address, which lets the test tell the
// two desktops apart by comparing pointers.
struct CopyCase {
  const ProjectorProfile* profile;
  std::string picked;
  std::string start;
  std::string copy;
};

// The copy's path is the user's data folder, then the player folder, then the picked file's own
// name. On Linux /home/u/.local/share gives /home/u/.local/share/velquarin/player/flashplayer.
// That pick lies one folder below Downloads, so files deeper inside a passing folder count as
// well.
TEST(PicksThatHold, APickInAPassingPlaceIsCopiedAndTheCopyIsStartedAndRemembered) {
  const std::vector<CopyCase> cases = {
      {&kLinuxProjectorProfile, "/home/u/Downloads/flash/flashplayer", x86_64Program(),
       "/home/u/.local/share/velquarin/player/flashplayer"},
      {&kWindowsProjectorProfile, "C:\\Users\\joão\\Downloads\\flashplayer_32_sa.exe",
       peStart(kPeI386), kLocalAppData + "\\Programs\\Velquarin\\player\\flashplayer_32_sa.exe"},
  };
  for (const CopyCase& c : cases) {
    // A new platform for each case keeps the recorded calls, runs and stored settings of one
    // desktop out of the other's checks.
    RecordingPlatform platform;
    runAsX86_64(platform);
    platform.bundle = c.profile == &kLinuxProjectorProfile ? kLinuxLauncher : kWindowsLauncher;
    // One table serves both cases: the Linux copy goes under the data folder, the Windows one
    // under localData.
    platform.userFolders = {{UserFolder::home, "/home/u"},
                            {UserFolder::data, "/home/u/.local/share"},
                            {UserFolder::localData, kLocalAppData}};
    platform.passingFolders = {"/home/u/Downloads", "C:\\Users\\joão\\Downloads"};
    addFile(platform, c.picked, c.start);
    platform.onOpenPanel = [&c](const OpenPanelRequest&) {
      return OpenPanelResponse{1, {c.picked}};
    };

    // locateProjector runs before startProjector is entered, being its argument. No projector file
    // has been added outside the passing folder, so the start has to go through the panel.
    startProjector(platform, *c.profile, locateProjector(platform, *c.profile), kTarget);

    const auto copied = std::find(platform.calls.begin(), platform.calls.end(),
                                  "copyProgramForUser " + c.picked + " " + c.copy);
    // The iterator is the starting point of the next search, so the test can't go on without it.
    // Searching from there means that a read of the copy's path recorded before the copying does
    // not count.
    ASSERT_NE(copied, platform.calls.end()) << c.picked;
    // The copy is judged again, as it was written, before anything starts.
    EXPECT_NE(std::find(copied, platform.calls.end(), "readFileStart " + c.copy),
              platform.calls.end())
        << c.picked;
    // One run is expected, and of the copy. Starting or storing the original path would leave the
    // user with a projector that vanishes when the passing folder is emptied.
    ASSERT_EQ(platform.processRuns.size(), 1U) << c.picked;
    EXPECT_EQ(platform.processRuns[0].launchPath, c.copy);
    EXPECT_EQ(platform.defaults[std::string(kProjectorPathKey)], c.copy);
    EXPECT_TRUE(platform.alertsWithButtons.empty()) << c.picked;
  }
}

TEST(PicksThatHold, APickElsewhereStaysAndACopyThatFailsIsRefusedWithWhatToDo) {
  RecordingPlatform platform;
  runAsX86_64(platform);
  platform.bundle = kLinuxLauncher;
  platform.userFolders = {{UserFolder::home, "/home/u"},
                          {UserFolder::data, "/home/u/.local/share"}};
  platform.passingFolders = {"/home/u/Downloads"};
  const std::string kept = "/home/u/jogos/flashplayer";
  const std::string downloaded = "/home/u/Downloads/flashplayer";
  addFile(platform, kept, x86_64Program());
  addFile(platform, downloaded, x86_64Program());

  std::string picked = kept;
  // The handler holds picked by reference, so assigning to that variable later changes what the
  // panel returns without installing a new handler.
  platform.onOpenPanel = [&picked](const OpenPanelRequest&) {
    return OpenPanelResponse{1, {picked}};
  };
  // This file is outside the one passing folder, so the picked path itself comes back. The count
  // below names the exact copy that would have been made had the folder been judged wrongly.
  EXPECT_EQ(pickProjector(platform, kLinuxProjectorProfile).path, kept);
  EXPECT_EQ(platform.count("copyProgramForUser " + kept +
                           " /home/u/.local/share/velquarin/player/flashplayer"),
            0U);

  picked = downloaded;
  // With copying refused, the pick must not fall back to the original in Downloads. The box is
  // answered with its cancel button, so the outcome is cancelled instead of a path.
  platform.canCopy = false;
  platform.onAlertWithButtons = [](const AlertRequest& box) { return box.cancelButton; };
  EXPECT_EQ(pickProjector(platform, kLinuxProjectorProfile).outcome,
            ProjectorPick::Outcome::cancelled);
  // The boxes are not cleared between the two picks, so a count of one also shows that the first
  // pick raised none. The home folder /home/u is written as ~ in the texts.
  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  EXPECT_EQ(platform.alertsWithButtons[0].messageText,
            "O Flash Player não pôde ser copiado para ~/.local/share/velquarin/player.");
  EXPECT_EQ(platform.alertsWithButtons[0].informativeText,
            "Ele está numa pasta que pode ser esvaziada (como Downloads) ou num disco removível. "
            "Verifique se há espaço livre em ~/.local/share/velquarin/player, ou mova-o para outra "
            "pasta e escolha-o de lá.");
}

}  // namespace
}  // namespace velquarin
