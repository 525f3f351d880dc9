// The macOS profile on the recording platform answering as a Mac: a pick judged by its bundle,
// remembered once open took it, and every way past Rosetta, Gatekeeper and Launch Services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "program_fixtures.hpp"
#include "projector/mac_start_failure.hpp"
#include "projector/mach_o_image.hpp"
#include "projector/projector_location.hpp"
#include "projector/projector_profile.hpp"
#include "projector/projector_start.hpp"
#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::actAsMac;
using ::velquarin::testing::addFile;
using ::velquarin::testing::addMacBundle;
using ::velquarin::testing::elfStart;
using ::velquarin::testing::ended;
using ::velquarin::testing::machOFat;
using ::velquarin::testing::machOThin;
using ::velquarin::testing::RecordingPlatform;

// Tests the macOS projector profile by scripting a recording platform with bundles, volumes,
// verdicts and button answers, then reading back what was opened, shown and stored. Most tests go
// through launchOn, which locates a projector and starts it; the judging tests call examinePick
// and isStartable directly. The profile's steps share the platform's state, so a test must script
// it before launching, and the loops build a fresh platform per case to keep one case's records
// out of the next. The last test leaves the platform aside and checks how a failed open run is
// turned into text.
const std::string kTarget = "https://sorvanta.com.br/spacemap/preloader.swf";
const std::string kHome = "/Users/u";
// Follows from the launcher's bundle path set in the fixture: /R/F/ plus the .app gives /R, and
// the projector is looked for in /R/player.
const std::string kBundled = "/R/player/Flash Player.app";
// The fallback under kHome, used when copying to kBundled fails and also searched at launch.
const std::string kUserCopy = "/Users/u/Applications/Velquarin/player/Flash Player.app";
const std::string kPicked = "/Users/u/Apps/Flash Player.app";
// Held as a std::string so that it can be joined into expected call lines and used to look up
// defaults.
const std::string kKey(kProjectorPathKey);

// A run of the launcher: the projector located, then started.
void launchOn(RecordingPlatform& platform) {
  // The projector is located anew on each call, so a test may change the platform between two
  // launches and the second one sees the change.
  startProjector(platform, kMacProjectorProfile, locateProjector(platform, kMacProjectorProfile),
                 kTarget);
}

// Holds examinePick and isStartable to the same answer for kPicked, so that a pick accepted by the
// one is not turned down by the other at a later launch. A refusal must name what the file is and
// also say what to do.
void expectJudged(const char* what, RecordingPlatform& platform,
                  const std::optional<std::string>& refusal) {
  const PickExamination examined =
      kMacProjectorProfile.examinePick(platform, kMacProjectorProfile, kPicked);
  const bool startable = kMacProjectorProfile.isStartable(platform, kPicked);
  if (!refusal) {
    EXPECT_EQ(examined.outcome, PickExamination::Outcome::usable) << what;
    EXPECT_EQ(examined.path, kPicked) << what;
    EXPECT_TRUE(startable) << what;
    return;
  }
  EXPECT_EQ(examined.outcome, PickExamination::Outcome::refused) << what;
  EXPECT_EQ(examined.whatItIs, *refusal) << what;
  EXPECT_FALSE(examined.whatToDo.empty()) << what;
  EXPECT_FALSE(startable) << what;
}

// Here "installed" means that the install button was pressed. Pressing it leads to one open run
// and the path is remembered even though that run exits 1; cancelling leads to neither. Exactly
// one box in both cases also shows that the failed run brings up no second one.
void expectRosettaBox(const RecordingPlatform& platform, bool installed) {
  // A failed ASSERT leaves only this helper, and it guards the indexing below.
  ASSERT_EQ(platform.alertsWithButtons.size(), 1U) << installed;
  const AlertRequest& box = platform.alertsWithButtons[0];
  EXPECT_EQ(box.messageText, "Este Flash Player precisa do Rosetta");
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"Instalar o Rosetta", "Cancelar"}));
  EXPECT_NE(box.informativeText.find("clique no link do jogo de novo"), std::string::npos);
  EXPECT_EQ(platform.processRuns.size(), installed ? 1U : 0U);
  EXPECT_EQ(platform.defaults.contains(kKey), installed);
}

struct GatekeeperCase {
  // Tested with minor version 0; the wording depends on the major number.
  int major;
  const char* button;
  const char* place;
  // Whether the text also offers opening by right click, which the cases expect up to 14 and not
  // from 15 on.
  bool rightClick;
};

void expectGatekeeperBox(const RecordingPlatform& platform, const GatekeeperCase& c) {
  ASSERT_EQ(platform.alertsWithButtons.size(), 1U) << c.major;
  const AlertRequest& box = platform.alertsWithButtons[0];
  const std::string& text = box.informativeText;
  EXPECT_EQ(box.messageText, "O macOS bloqueia este Flash Player");
  EXPECT_EQ(box.buttons, (std::vector<std::string>{c.button, "Cancelar"})) << c.major;
  EXPECT_NE(text.find(c.place), std::string::npos) << c.major;
  EXPECT_NE(text.find("Abrir Mesmo Assim"), std::string::npos) << c.major;
  // Compared as two booleans, so a case with false requires the phrase to be absent instead of
  // merely not checking it.
  EXPECT_EQ(text.find("botão direito") != std::string::npos, c.rightClick) << c.major;
  // The settings open, and the try macOS refuses is what lets them offer the way past.
  EXPECT_EQ(platform.count("openSecuritySettings"), 1U) << c.major;
  EXPECT_EQ(platform.processRuns.size(), 1U) << c.major;
}

struct CopyCase {
  std::string pick;
  // Destinations at which copying fails, not sources.
  std::set<std::string> failing;
  std::optional<std::string> copy;  // none: refused
};

// Checks one copy case after a launch. Without an expected copy nothing may have been opened and
// the first box must explain why; otherwise copy, open and remembered path must all name the same
// destination.
void expectCopied(RecordingPlatform& platform, const CopyCase& c) {
  if (!c.copy) {
    EXPECT_TRUE(platform.processRuns.empty());
    ASSERT_FALSE(platform.alertsWithButtons.empty());
    EXPECT_EQ(platform.alertsWithButtons[0].messageText,
              "O Flash Player não pôde ser copiado para um lugar onde o Inicializador o encontre.");
    return;
  }
  // Copies that failed are not in this list: with kBundled failing, the single entry is the one to
  // kUserCopy.
  ASSERT_EQ(platform.mac.copies.size(), 1U) << c.pick;
  EXPECT_EQ(platform.mac.copies[0], std::make_pair(c.pick, *c.copy));
  ASSERT_EQ(platform.processRuns.size(), 1U) << c.pick;
  // The opened path is the second argument of the run; at() throws if the run has fewer.
  EXPECT_EQ(platform.processRuns[0].arguments.at(1), *c.copy);
  // The copy is remembered, not the pick, which may be on an image that is later ejected.
  EXPECT_EQ(platform.defaults[kKey], *c.copy);
}

// Holds one platform that answers as a Mac, with the launcher at /R/F and a home folder. Script it
// with pickInTurn and answer, call launch, then read started and remembered. The framework builds
// a new fixture for each test, so nothing carries over.
class MacProfile : public ::testing::Test {
 protected:
  MacProfile() {
    platform.bundle = "/R/F/VelquarinLauncher.app";
    platform.userFolders[UserFolder::home] = kHome;
    actAsMac(platform);
  }

  // The user picks these, one per turn of the picker, then cancels.
  void pickInTurn(std::vector<std::string> paths) {
    // The handler owns its copy of the paths and its position in them, so it outlives this call,
    // and setting it again starts from the first path. With two paths, the third turn returns
    // response 0, a cancel.
    platform.onOpenPanel = [paths, next = std::size_t{0}](const OpenPanelRequest&) mutable {
      if (next == paths.size()) return OpenPanelResponse{0, {}};
      return OpenPanelResponse{1, {paths[next++]}};
    };
  }

  // The boxes with buttons are answered with these titles, in turn; then cancelled.
  void answer(std::vector<std::string> titles) {
    // A title is looked up in the box and answered by its index, since the platform reports a
    // button by position. An empty list cancels every box.
    platform.onAlertWithButtons = [titles, next = std::size_t{0}](const AlertRequest& box) mutable {
      if (next < titles.size()) {
        for (std::size_t i = 0; i < box.buttons.size(); ++i) {
          if (box.buttons[i] == titles[next]) {
            ++next;
            return i;
          }
        }
        // The title is not used up here: the test is marked failed, this box is cancelled, and the
        // same title is tried on the next box.
        ADD_FAILURE() << "no button " << titles[next] << " in " << box.messageText;
      }
      return box.cancelButton;
    };
  }

  void launch() { launchOn(platform); }

  // Lists the opened paths in order, repeats included. It reads the second argument of every
  // recorded run, so it suits tests whose only runs are opens.
  std::vector<std::string> started() const {
    std::vector<std::string> projectors;
    for (const auto& run : platform.processRuns) projectors.push_back(run.arguments.at(1));
    return projectors;
  }

  // Uses find so that a key that was never written comes back as nullopt and not as an empty
  // string.
  std::optional<std::string> remembered() const {
    const auto found = platform.defaults.find(kKey);
    if (found == platform.defaults.end()) return std::nullopt;
    return found->second;
  }

  RecordingPlatform platform;
};

TEST_F(MacProfile, APickIsJudgedByWhatTheBundleIs) {
  struct Case {
    const char* what;
    // Builds the bundle at the given path; it may also change the Mac it is judged on.
    std::function<void(RecordingPlatform&, const std::string&)> make;
    std::optional<std::string> refusal;  // none: usable
  };
  const auto bundle = [](const std::string& start,
                         const std::string& identifier = "com.example.flashplayer.projector") {
    return [start, identifier](RecordingPlatform& p, const std::string& path) {
      addMacBundle(p, path, start, identifier);
    };
  };
  // Wraps another maker: the bundle is made first, then the processor and macOS version are set on
  // the same platform, so one bundle can be judged on different Macs.
  const auto atVersion = [](MacProcessor processor, int major, int minor, auto make) {
    return [=](RecordingPlatform& p, const std::string& path) {
      make(p, path);
      p.mac.processorKind = processor;
      p.mac.macVersion = {.major = major, .minor = minor};
    };
  };
  const std::string tooOld = "Este Flash Player é antigo demais para este Mac.";
  // The verdict depends on both the program and the Mac. The same i386 program passes on an Intel
  // Mac with 10.14 and is too old with 10.15, and an arm64 program is refused only because the Mac
  // is Intel. The Java row matters because class files open with the same four bytes as universal
  // programs, so those bytes alone must not decide. The launcher's own identifier is refused even
  // though its program would run.
  const Case cases[] = {
      {"Intel", bundle(machOThin(kMachOCpuX86_64)), std::nullopt},
      {"universal", bundle(machOFat({kMachOCpuX86_64, kMachOCpuArm64})), std::nullopt},
      {"fat 64", bundle(machOFat({kMachOCpuArm64}, true)), std::nullopt},
      {"i386 only", bundle(machOThin(kMachOCpuI386, false)), tooOld},
      {"PowerPC", bundle(machOThin(kMachOCpuPowerPC, false, true)), tooOld},
      {"PowerPC and i386", bundle(machOFat({kMachOCpuPowerPC, kMachOCpuI386})), tooOld},
      {"i386 on an Intel Mac with 10.14",
       atVersion(MacProcessor::intel, 10, 14, bundle(machOThin(kMachOCpuI386, false))),
       std::nullopt},
      {"i386 on an Intel Mac with 10.15",
       atVersion(MacProcessor::intel, 10, 15, bundle(machOThin(kMachOCpuI386, false))), tooOld},
      {"arm64 only on an Intel Mac",
       atVersion(MacProcessor::intel, 13, 0, bundle(machOThin(kMachOCpuArm64))),
       "Este Flash Player foi feito só para Macs com Apple silicon."},
      {"Java class file", bundle(std::string("\xca\xfe\xba\xbe\x00\x00\x00\x34", 8)),
       "O programa de dentro deste aplicativo não é um programa do macOS."},
      {"Linux program", bundle(elfStart(true, 62)),
       "O programa de dentro deste aplicativo não é um programa do macOS."},
      {"the launcher itself", bundle(machOThin(kMachOCpuX86_64), "br.com.sorvanta.launcher"),
       "Este é o próprio Inicializador Velquarin, não o Flash Player."},
      {"the chooser beside it",
       bundle(machOThin(kMachOCpuX86_64), "br.com.sorvanta.launcher.chooser"),
       "Este é o próprio Inicializador Velquarin, não o Flash Player."},
      {"no executable",
       [](RecordingPlatform& p, const std::string& path) {
         addMacBundle(p, path);
         // The bundle still names its program, but there is no file to read, which gets a
         // different sentence from a bundle that names none.
         p.fileStarts.erase(path + "/Contents/MacOS/Flash Player");
       },
       "O programa de dentro deste aplicativo está faltando."},
      {"an executable named with a slash",
       [](RecordingPlatform& p, const std::string& path) {
         addMacBundle(p, path);
         // A name with a slash could lead outside the bundle, so it is answered as if no program
         // had been named.
         p.mac.bundles[path].executable = "../../../../bin/sh";
       },
       "Este aplicativo não diz qual é o seu programa."},
      {"a plain folder",
       [](RecordingPlatform& p, const std::string& path) {
         p.existingPaths.insert(path);
         p.fileKinds[path] = FileKind::directory;
       },
       "Este aplicativo não diz qual é o seu programa."},
  };
  for (const Case& c : cases) {
    // A case may change the processor and version, so the fixture's platform is not reused.
    RecordingPlatform fresh;
    actAsMac(fresh);
    c.make(fresh, kPicked);
    expectJudged(c.what, fresh, c.refusal);
  }
}

TEST_F(MacProfile, FilesThatAreNoApplicationAreAnswered) {
  struct Case {
    const char* path;
    std::string start;
    const char* refusal;
  };
  // The second game file has a .bin name and is recognised by its first bytes, not its extension.
  // The disk image has no mount point scripted, so it cannot be attached and is answered as one
  // that could not be opened.
  const Case cases[] = {
      {"/Users/u/Downloads/preloader.swf", "CWS\x0a",
       "Este é o arquivo do jogo, não o Flash Player."},
      {"/Users/u/Downloads/game.bin", "FWS\x09", "Este é o arquivo do jogo, não o Flash Player."},
      {"/Users/u/Downloads/flashplayer_32_sa.dmg", std::string("\x78\x01\x73\x0d", 4),
       "Esta é uma imagem de disco, e ela não pôde ser aberta aqui."},
      {"/Users/u/Downloads/flashplayer_32_sa.zip", "PK\x03\x04", "Este arquivo está compactado."},
      {"/Users/u/Documents/notes.txt", "hello", "Este arquivo não é um aplicativo."},
  };
  for (const Case& c : cases) {
    addFile(platform, c.path, c.start, FileKind::regularFile);
    const PickExamination examined =
        kMacProjectorProfile.examinePick(platform, kMacProjectorProfile, c.path);
    EXPECT_EQ(examined.outcome, PickExamination::Outcome::refused) << c.path;
    EXPECT_EQ(examined.whatItIs, c.refusal) << c.path;
  }
  // So the picker lets every file be chosen, and answers it.
  (void)pickProjector(platform, kMacProjectorProfile);
  // An empty type list filters nothing out, and folders may be chosen too, so the refusals above
  // can be reached from the picker.
  ASSERT_FALSE(platform.openPanels.empty());
  EXPECT_TRUE(platform.openPanels.front().allowedFileTypes.empty());
  EXPECT_TRUE(platform.openPanels.front().canChooseDirectories);
}

// Both bundles pass the examination; the first fails only when opened. That separates being
// accepted by the checks from being taken by open, and only the latter may write the defaults.
TEST_F(MacProfile, APickIsRememberedOnlyOnceOpenTookIt) {
  const std::string broken = "/Users/u/Broken Player.app";
  addMacBundle(platform, broken);
  addMacBundle(platform, kPicked);
  pickInTurn({broken, kPicked});
  // Captures broken by reference, which holds because the local outlives the launch below.
  platform.onRunProcess = [&broken](const RecordingPlatform::ProcessRunCall& run) {
    return run.arguments.at(1) == broken
               ? ended(
                     ProcessRun::End::exited, 1,
                     "LSOpenURLsWithRole() failed with error -10827 for the file " + broken + ".\n")
               : ended(ProcessRun::End::exited, 0);
  };
  // Answers the failure box by asking for the picker again, whose next turn gives kPicked.
  answer({"Escolher outro…"});

  launch();

  EXPECT_EQ(started(), (std::vector<std::string>{broken, kPicked}));
  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  EXPECT_EQ(platform.alertsWithButtons[0].messageText, "Não foi possível abrir o Flash Player");
  // The explanation comes first and the tool's own line follows as details, without its trailing
  // newline.
  EXPECT_EQ(platform.alertsWithButtons[0].informativeText,
            "O programa de dentro deste Flash Player está faltando. Baixe-o de novo e escolha a "
            "cópia nova.\n\nDetalhes: LSOpenURLsWithRole() failed with error -10827 for the "
            "file " +
                broken + ".");
  EXPECT_EQ(remembered(), kPicked);
  // Checking the final value alone would miss a path that was stored and then replaced, so the
  // call log is searched as well.
  EXPECT_EQ(platform.count("setStringForKey " + kKey + " " + broken), 0U);
  EXPECT_EQ(platform.calls.back(), "terminate");
}

// The PowerPC program fails the check and the bundled one starts without asking. The stored path
// must stay as it was: a projector found in its usual place does not overwrite the user's choice.
TEST_F(MacProfile, ARememberedProjectorThatFailsTheCheckIsPassedOverAndKept) {
  platform.defaults[kKey] = kPicked;
  addMacBundle(platform, kPicked, machOThin(kMachOCpuPowerPC, false, true));
  addMacBundle(platform, kBundled);

  launch();

  EXPECT_EQ(started(), std::vector<std::string>{kBundled});
  EXPECT_EQ(remembered(), kPicked);
  EXPECT_TRUE(platform.openPanels.empty());
}

TEST_F(MacProfile, WithoutRosettaABoxOffersToInstallIt) {
  for (const bool install : {true, false}) {
    RecordingPlatform fresh;
    fresh.bundle = platform.bundle;
    addMacBundle(fresh, kPicked);
    // The default bundle holds an Intel program, so without Rosetta it cannot start on this Mac.
    fresh.mac.rosetta = false;
    fresh.onOpenPanel = [](const OpenPanelRequest&) { return OpenPanelResponse{1, {kPicked}}; };
    // macOS shows its own installer; the tool's failure is not the user's concern then.
    fresh.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) {
      return ended(ProcessRun::End::exited, 1, "error -10665\n");
    };
    fresh.onAlertWithButtons = [install](const AlertRequest& box) {
      // Answers with the box's own indices, so the test does not depend on the order of the
      // buttons here.
      return install ? box.defaultButton : box.cancelButton;
    };

    launchOn(fresh);
    expectRosettaBox(fresh, install);
  }
  // With Rosetta there, an Intel projector simply starts.
  addMacBundle(platform, kBundled);
  launch();
  EXPECT_TRUE(platform.alertsWithButtons.empty());
  EXPECT_EQ(started(), std::vector<std::string>{kBundled});
}

// The first half varies the macOS version with the default button pressed. The second half
// launches twice on the fixture's platform, cancelled while quarantined and then with the
// quarantine gone.
TEST_F(MacProfile, GatekeeperIsAskedOnlyOfAQuarantinedProjectorAndItsStepsFitTheVersion) {
  // The names change between 12 and 14, from Preferências to Ajustes, and the right click hint
  // ends between 14 and 15. The 26 row checks that a much later version keeps the newest wording.
  const GatekeeperCase cases[] = {
      {10, "Abrir Preferências", "Preferências do Sistema → Segurança e Privacidade → Geral", true},
      {12, "Abrir Preferências", "Preferências do Sistema → Segurança e Privacidade → Geral", true},
      {14, "Abrir Ajustes", "Ajustes do Sistema → Privacidade e Segurança", true},
      {15, "Abrir Ajustes", "Ajustes do Sistema → Privacidade e Segurança", false},
      {26, "Abrir Ajustes", "Ajustes do Sistema → Privacidade e Segurança", false},
  };
  for (const GatekeeperCase& c : cases) {
    RecordingPlatform fresh;
    addMacBundle(fresh, kPicked);
    fresh.defaults[kKey] = kPicked;
    fresh.mac.macVersion = {.major = c.major, .minor = 0};
    // The verdict is consulted only for a quarantined path, so both must be set for the box to
    // appear.
    fresh.mac.quarantined = {kPicked};
    fresh.mac.verdicts[kPicked] = GatekeeperVerdict::rejected;
    fresh.onAlertWithButtons = [](const AlertRequest& box) { return box.defaultButton; };
    launchOn(fresh);
    expectGatekeeperBox(fresh, c);
  }

  // Cancelled: nothing starts. Not quarantined: Gatekeeper is not asked at all.
  addMacBundle(platform, kPicked);
  platform.defaults[kKey] = kPicked;
  platform.mac.quarantined = {kPicked};
  platform.mac.verdicts[kPicked] = GatekeeperVerdict::rejected;
  answer({});
  launch();
  EXPECT_TRUE(platform.processRuns.empty());
  EXPECT_EQ(platform.count("openSecuritySettings"), 0U);

  // The rejected verdict stays in place, so the start below shows that it was not consulted.
  platform.mac.quarantined.clear();
  // Clears the box of the first launch, so that the emptiness check speaks of the second. The call
  // log is kept, which is why one assessment is expected across both launches.
  platform.alertsWithButtons.clear();
  launch();
  EXPECT_EQ(platform.count("assessExecution " + kPicked), 1U) << "only by the quarantined run";
  EXPECT_TRUE(platform.alertsWithButtons.empty());
  EXPECT_EQ(started(), std::vector<std::string>{kPicked});
}

TEST_F(MacProfile, ADamagedCopyIsToldSoAndAnotherMayBePicked) {
  addMacBundle(platform, kPicked);
  platform.defaults[kKey] = kPicked;
  platform.mac.quarantined = {kPicked};
  // The verdict says damaged and the open run fails as well, yet a single box is expected and its
  // text must speak of the damaged copy.
  platform.mac.verdicts[kPicked] = GatekeeperVerdict::damaged;
  platform.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) {
    return ended(ProcessRun::End::exited, 1, "error -10810\n");
  };

  launch();

  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  const AlertRequest& box = platform.alertsWithButtons[0];
  EXPECT_EQ(box.messageText, "Não foi possível abrir o Flash Player");
  EXPECT_NE(box.informativeText.find("danificada"), std::string::npos);
  EXPECT_NE(std::find(box.buttons.begin(), box.buttons.end(), "Escolher outro…"),
            box.buttons.end());
  // A failed start leaves the remembered path alone, even for a damaged copy.
  EXPECT_EQ(platform.count("removeValueForKey " + kKey), 0U);
}

TEST_F(MacProfile, APickOnADiskImageOrInDownloadsIsCopiedAndTheCopyRemembered) {
  const std::string onImage = "/Volumes/Flash Player/Flash Player.app";
  // The places are tried in order: beside the launcher first, then the user's Applications folder
  // when that copy fails. When both fail the pick is refused instead of being used from where it
  // is.
  const CopyCase cases[] = {
      {onImage, {}, kBundled},
      {"/Users/u/Downloads/Flash Player.app", {}, kBundled},
      {onImage, {kBundled}, kUserCopy},
      {onImage, {kBundled, kUserCopy}, std::nullopt},
  };
  for (const CopyCase& c : cases) {
    RecordingPlatform fresh;
    fresh.bundle = platform.bundle;
    fresh.userFolders[UserFolder::home] = kHome;
    addMacBundle(fresh, c.pick);
    // Set in every case; the Downloads pick lies outside this volume, so it must be copied because
    // of its folder.
    fresh.mac.volumes["/Volumes/Flash Player"] = VolumeKind::readOnly;
    fresh.mac.failingCopies = c.failing;
    // The picker gives the same path at each turn, so it is the cancelled box that ends the run
    // when no copy can be made.
    fresh.onOpenPanel = [&c](const OpenPanelRequest&) { return OpenPanelResponse{1, {c.pick}}; };
    fresh.onAlertWithButtons = [](const AlertRequest& box) { return box.cancelButton; };
    launchOn(fresh);
    expectCopied(fresh, c);
  }
  // Anywhere else the pick is used where it is.
  addMacBundle(platform, kPicked);
  pickInTurn({kPicked});
  launch();
  // A pick in an ordinary folder is remembered under its own path, with no copy.
  EXPECT_TRUE(platform.mac.copies.empty());
  EXPECT_EQ(remembered(), kPicked);
}

// One row for a picked disk image. A row may have both an answer and a refusal: the user agrees to
// the copy and the application is then found unfit.
struct DiskImageCase {
  const char* what;
  std::vector<std::string> applications;  // at the image's top
  const char* answer;                     // to "Copiar e usar"; empty: not asked
  std::optional<std::string> refusal;     // none: the copy is used, unless declined
};

const std::string kImage = "/Users/u/Downloads/flashplayer_32_sa.dmg";
const std::string kMount = "/private/tmp/velquarin-image.1";

// Both bundles exist under the mount point in every case; the applications list decides which of
// them the image shows. The mount point entry is what lets the attach succeed.
void scriptDiskImage(RecordingPlatform& platform, const DiskImageCase& c) {
  platform.bundle = "/R/F/VelquarinLauncher.app";
  actAsMac(platform);
  addFile(platform, kImage, std::string("\x78\x01\x73\x0d", 4), FileKind::regularFile);
  platform.diskImages.mountPoints[kImage] = kMount;
  platform.diskImages.applications[kMount] = c.applications;
  addMacBundle(platform, kMount + "/Flash Player.app");
  addMacBundle(platform, kMount + "/Old Player.app", machOThin(kMachOCpuPowerPC, false, true));
  // Compared as std::string, since comparing two const char* would compare addresses.
  const bool copies = std::string(c.answer) == "Copiar e usar";
  // The checks inside run only if a box is shown, so the caller counts the boxes separately. The
  // text must name the folder that the copy goes to.
  platform.onAlertWithButtons = [copies](const AlertRequest& box) {
    EXPECT_EQ(box.messageText, "Esta imagem de disco contém o Flash Player.");
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"Copiar e usar", "Cancelar"}));
    EXPECT_NE(box.informativeText.find("/R/player"), std::string::npos) << box.informativeText;
    return copies ? box.defaultButton : box.cancelButton;
  };
}

// The copy is made off the attached image, before it goes.
void expectCopiedOff(const RecordingPlatform& platform, const PickExamination& examined) {
  EXPECT_EQ(examined.outcome, PickExamination::Outcome::usable);
  EXPECT_EQ(examined.path, kBundled);
  const std::vector<std::string>& calls = platform.calls;
  const auto copied = std::find(calls.begin(), calls.end(),
                                "copyBundle " + kMount + "/Flash Player.app " + kBundled);
  const auto detached = std::find(calls.begin(), calls.end(), "detachDiskImage " + kMount);
  EXPECT_NE(copied, calls.end());
  EXPECT_LT(copied, detached);
}

// The image is attached where only the launcher looks, and detached on every way out.
void examineDiskImage(const DiskImageCase& c) {
  SCOPED_TRACE(c.what);
  RecordingPlatform platform;
  scriptDiskImage(platform, c);

  const PickExamination examined =
      kMacProjectorProfile.examinePick(platform, kMacProjectorProfile, kImage);

  // The whole list is compared, so a second attach, a repeated detach or the wrong order fails the
  // case.
  const std::vector<std::string> attachedOnce = {"attachDiskImage " + kImage,
                                                 "detachDiskImage " + kMount};
  std::vector<std::string> imageCalls;
  // The trailing space in the search text matches the attach and detach entries, whose call name
  // is followed by a path, and leaves out the copyBundle entry.
  std::copy_if(
      platform.calls.begin(), platform.calls.end(), std::back_inserter(imageCalls),
      [](const std::string& call) { return call.find("DiskImage ") != std::string::npos; });
  EXPECT_EQ(imageCalls, attachedOnce);
  EXPECT_EQ(platform.alertsWithButtons.size(), std::string(c.answer).empty() ? 0U : 1U);
  // The refusal is looked at before the answer, because the row that is too old has both. There
  // the box was answered with the copy button, and still nothing may be copied.
  if (c.refusal) {
    EXPECT_EQ(examined.outcome, PickExamination::Outcome::refused);
    EXPECT_EQ(examined.whatItIs, *c.refusal);
  } else if (std::string(c.answer) == "Copiar e usar") {
    expectCopiedOff(platform, examined);
    // Returns before the check below, as this is the one outcome that makes a copy.
    return;
  } else {
    EXPECT_EQ(examined.outcome, PickExamination::Outcome::declined);
  }
  EXPECT_TRUE(platform.mac.copies.empty());
}

TEST(MacDiskImage, APickedImageWithOneApplicationIsCopiedOffAndDetached) {
  const std::string& mount = kMount;
  // With two applications the user is not asked, although one of them would be usable: the
  // launcher does not choose between them.
  const DiskImageCase cases[] = {
      {"one projector, copied", {mount + "/Flash Player.app"}, "Copiar e usar", std::nullopt},
      {"one projector, declined", {mount + "/Flash Player.app"}, "Cancelar", std::nullopt},
      {"no application", {}, "", "Esta imagem de disco não contém um aplicativo."},
      {"two applications",
       {mount + "/Flash Player.app", mount + "/Old Player.app"},
       "",
       "Esta imagem de disco contém mais de um aplicativo."},
      {"one that is too old",
       {mount + "/Old Player.app"},
       "Copiar e usar",
       "Este Flash Player é antigo demais para este Mac."},
  };
  for (const DiskImageCase& c : cases) examineDiskImage(c);
}

// Nothing is remembered and nothing lies in kBundled, so the projector can only come from the
// folder under the home directory.
TEST_F(MacProfile, TheUsersApplicationsFolderIsAmongThePlacesLookedIn) {
  addMacBundle(platform, kUserCopy);
  launch();
  EXPECT_EQ(started(), std::vector<std::string>{kUserCopy});
}

TEST(MacOpenFailure, LaunchServicesCodesBecomeSentencesWithTheRawLineAsDetails) {
  struct Case {
    std::string standardError;
    const char* begins;
  };
  // Codes are found in more than one form, as "error -10661" and as "Code=-10810". The -108100 row
  // begins with the digits of -10810 and must get the general sentence, so a code has to match as
  // a whole number. Unknown text gets that same sentence instead of none.
  const Case cases[] = {
      {"LSOpenURLsWithRole() failed with error -10661 for the file /A.app.",
       "Este Mac não consegue executar"},
      {"The application cannot be opened because its executable is missing.\n"
       "Error Domain=NSPOSIXErrorDomain Code=-86 \"Bad CPU type in executable\"",
       "Este Mac não consegue executar"},
      {"error -10386", "Este Flash Player é um aplicativo de 32 bits"},
      {"error -10826", "O macOS não permite abrir este Flash Player aqui"},
      {"error -10827", "O programa de dentro deste Flash Player está faltando"},
      {"error -10660", "Este Flash Player está na Lixeira"},
      {"The application /A.app cannot be opened for an unexpected reason, error=Error "
       "Domain=NSOSStatusErrorDomain Code=-10810 \"kLSUnknownErr\" UserInfo={_LSLine=3863}",
       "O macOS recusou abrir o Flash Player"},
      {"error -108100", "O macOS não abriu o Flash Player"},
      {"something else", "O macOS não abriu o Flash Player"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> text =
        describeMacOpenFailure(ended(ProcessRun::End::exited, 1, c.standardError), "open");
    ASSERT_TRUE(text.has_value()) << c.standardError;
    EXPECT_TRUE(text->starts_with(c.begins)) << *text;
    // Without a newline rfind gives npos, and adding 1 wraps it to 0, so the whole text is taken.
    // In the two-line row only the part after the newline is expected as details.
    const std::string lastLine = c.standardError.substr(c.standardError.rfind('\n') + 1);
    EXPECT_TRUE(text->ends_with("\n\nDetalhes: " + lastLine)) << *text;
  }
  EXPECT_EQ(describeMacOpenFailure(ended(ProcessRun::End::exited, 0), "open"), std::nullopt);
  // A tool that has not ended yet is not a failure, so there is nothing to tell the user.
  EXPECT_EQ(describeMacOpenFailure(ended(ProcessRun::End::stillRunning), "open"), std::nullopt);
  // With nothing on standard error the details are made from the tool's name and its exit code.
  EXPECT_EQ(describeMacOpenFailure(ended(ProcessRun::End::exited, 1), "open"),
            "O macOS não abriu o Flash Player. Clique no link do jogo de novo; se não abrir, "
            "escolha outra cópia do Flash Player.\n\nDetalhes: open terminou com o código 1.");
}

}  // namespace
}  // namespace velquarin
