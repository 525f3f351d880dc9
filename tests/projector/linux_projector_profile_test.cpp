// The Linux profile through the location and start code, on the recording fake.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "located.hpp"
#include "program_fixtures.hpp"
#include "projector/projector_location.hpp"
#include "projector/projector_profile.hpp"
#include "projector/projector_start.hpp"
#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::addFile;
using ::velquarin::testing::elfStart;
using ::velquarin::testing::ended;
using ::velquarin::testing::kMachineAarch64;
using ::velquarin::testing::locatedPath;
using ::velquarin::testing::peStart;
using ::velquarin::testing::RecordingPlatform;
using ::velquarin::testing::runAsX86_64;
using ::velquarin::testing::x86_64Program;

// Derived from the launcher path in setUpMachine: /R/lib/velquarin/launcher/velquarin-launcher
// gives /R/lib/velquarin, and player/flashplayer is added to that.
const std::string kBesideLauncher = "/R/lib/velquarin/player/flashplayer";
// This path has two roles: it is one of the places searched for a projector, and it is where the
// flashplayer from a picked tarball is written. A refused file left here would therefore be met
// again by a later search.
const std::string kExtracted = "/home/u/.local/share/velquarin/player/flashplayer";
const std::string kLocalUserBin = "/home/u/.local/bin/flashplayer";
const std::string kLocalBin = "/usr/local/bin/flashplayer";
const std::string kUsrBin = "/usr/bin/flashplayer";
const std::string kTarget = "https://sorvanta.com.br/spacemap/preloader.swf";
// Besides being checked as text, this tells the question about running a pick apart from the other
// boxes, so that the callbacks can answer them differently.
const std::string kQuestion = "O arquivo escolhido não pode ser executado.";
const std::string kPicked = "/home/u/Downloads/flashplayer";

// Matches the call's name alone, so a write under any key counts, not just one to the projector
// path.
bool storedAnything(const RecordingPlatform& recorded) {
  return std::any_of(recorded.calls.begin(), recorded.calls.end(),
                     [](const std::string& call) { return call.starts_with("setStringForKey"); });
}

// A user's machine: the launcher at /R/lib/velquarin/launcher, a home with its data folder.
void setUpMachine(RecordingPlatform& platform) {
  platform.bundle = "/R/lib/velquarin/launcher/velquarin-launcher";
  // The home folder leads to ~/.local/bin and lets messages shorten paths to "~"; the data folder
  // leads to the place for extracted players.
  platform.userFolders = {{UserFolder::home, "/home/u"},
                          {UserFolder::data, "/home/u/.local/share"}};
  runAsX86_64(platform);
}

class LinuxProfile : public ::testing::Test {
 protected:
  // Tests with one scenario use this member. Those that loop over cases build a fresh platform for
  // each, because recorded calls and boxes pile up and would spoil the counts of the next case.
  LinuxProfile() { setUpMachine(platform); }

  RecordingPlatform platform;
};

TEST_F(LinuxProfile, TriesTheSixPlacesInOrderThenAsksOnce) {
  // No file is added for this path or for the others, so the search has to fall through each place
  // and end at the picker.
  platform.defaults[std::string(kProjectorPathKey)] = "/home/u/old/flashplayer";

  EXPECT_EQ(locateProjector(platform, kLinuxProjectorProfile), std::nullopt);

  std::vector<std::string> looked;
  for (const std::string& call : platform.calls) {
    // Other recorded calls are dropped, so the comparison covers just the lookups and the panel.
    // The trailing space keeps the match to the full call name followed by its path.
    if (call.starts_with("fileExistsAtPath ") || call == "runOpenPanel") looked.push_back(call);
  }
  const std::vector<std::string> expected = {
      "fileExistsAtPath /home/u/old/flashplayer",
      "fileExistsAtPath " + kBesideLauncher,
      "fileExistsAtPath " + kExtracted,
      "fileExistsAtPath " + kLocalUserBin,
      "fileExistsAtPath " + kLocalBin,
      "fileExistsAtPath " + kUsrBin,
      "runOpenPanel",
  };
  // Comparing whole vectors checks the order and also that no place is looked at twice and that
  // the panel opens a single time.
  EXPECT_EQ(looked, expected);
}

TEST_F(LinuxProfile, TheFirstPlaceHoldingAProgramWinsAndOthersArePassedOverAndKept) {
  struct Case {
    const char* what;
    std::string remembered;
    std::map<std::string, std::string> files;  // path: first bytes
    std::string expected;
  };
  const std::string program = x86_64Program();
  // Apart from the first case, each remembered or bundled candidate fails for a different reason:
  // an archive, a program for another system or machine, a folder, a missing file. The program
  // that should win sits in a later place. In the first case a second program in /usr/bin must
  // lose to the remembered one.
  const Case cases[] = {
      {"the remembered one",
       "/home/u/fp",
       {{"/home/u/fp", program}, {kUsrBin, program}},
       "/home/u/fp"},
      {"a remembered tarball, from an earlier version",
       "/home/u/flash.tar.gz",
       {{"/home/u/flash.tar.gz", "\x1f\x8b\x08"}, {kBesideLauncher, program}},
       kBesideLauncher},
      {"a remembered Windows program",
       "/home/u/fp.exe",
       {{"/home/u/fp.exe", peStart(0x14c)}, {kExtracted, program}},
       kExtracted},
      {"a remembered folder", "/home/u/Jogos", {{kLocalUserBin, program}}, kLocalUserBin},
      {"a bundled ARM program",
       "",
       {{kBesideLauncher, elfStart(true, kMachineAarch64)}, {kLocalBin, "#!/bin/sh\n"}},
       kLocalBin},
      {"gone", "/home/u/gone", {{kUsrBin, program}}, kUsrBin},
  };
  for (const Case& c : cases) {
    RecordingPlatform fresh;
    setUpMachine(fresh);
    // An empty string means that no setting is stored at all, which differs from storing an empty
    // path.
    if (!c.remembered.empty()) fresh.defaults[std::string(kProjectorPathKey)] = c.remembered;
    // A folder has no first bytes to give to addFile, so its existence and its kind are entered by
    // hand.
    if (c.remembered == "/home/u/Jogos") {
      fresh.existingPaths.insert(c.remembered);
      fresh.fileKinds[c.remembered] = FileKind::directory;
    }
    for (const auto& [path, start] : c.files) addFile(fresh, path, start);

    const std::optional<LocatedProjector> found = locateProjector(fresh, kLinuxProjectorProfile);
    ASSERT_TRUE(found) << c.what;
    EXPECT_EQ(found->path, c.expected) << c.what;
    // The result must say that the search found it, because the start code treats a fresh pick
    // differently: it stores one after a successful start.
    EXPECT_FALSE(found->picked) << c.what;
    EXPECT_TRUE(fresh.openPanels.empty()) << c.what;
    // Passing over a remembered path must not erase or replace it. The "gone" case, for example,
    // ends at /usr/bin/flashplayer while the setting still names /home/u/gone.
    EXPECT_FALSE(storedAnything(fresh)) << c.what << ": the remembered value stays";
  }
}

TEST_F(LinuxProfile, AProgramThatCanBeRunButNotReadIsStillACandidate) {
  // The path exists and has a kind, but no first bytes are recorded for it. Bytes that cannot be
  // read must not count as a wrong file type, or a program with execute permission alone would be
  // skipped.
  platform.existingPaths = {kUsrBin};
  platform.fileKinds[kUsrBin] = FileKind::executableFile;
  EXPECT_EQ(locatedPath(locateProjector(platform, kLinuxProjectorProfile)), kUsrBin);
}

TEST_F(LinuxProfile, PickerOffersAnyFileFromTheDownloadsFolder) {
  (void)locateProjector(platform, kLinuxProjectorProfile);

  ASSERT_EQ(platform.openPanels.size(), 1U);
  const OpenPanelRequest& request = platform.openPanels.front();
  EXPECT_EQ(request.title, "Selecione seu Flash Player Projector");
  EXPECT_EQ(request.message,
            "O Sorvanta não distribui o Flash. Selecione a cópia do Projector que você já "
            "possui.");
  EXPECT_TRUE(request.canChooseFiles);
  EXPECT_FALSE(request.canChooseDirectories);
  // An empty list means no filter. The projector for Linux is called plain flashplayer, so there
  // is no extension to filter by.
  EXPECT_TRUE(request.allowedFileTypes.empty());
  EXPECT_TRUE(request.startsInDownloadsFolder);
}

// The value none means that the question must not appear at all. It is thus both an input and an
// expectation: expectPick derives its expected call counts from it.
enum class Answer { none, allow, cancel };

struct PickCase {
  const char* what;
  OpenPanelResponse response;
  FileKind kind;
  std::string start;
  Answer answer;  // to the question, when it is asked
  bool canMakeExecutable;
  bool usable;
};

void expectPick(const PickCase& c) {
  RecordingPlatform fresh;
  setUpMachine(fresh);
  // For the missing kind nothing is added, so the panel returns a path that no longer exists, like
  // a file deleted while the panel was open.
  if (c.kind != FileKind::missing) addFile(fresh, kPicked, c.start, c.kind);
  if (!c.canMakeExecutable) fresh.executablePermission = ExecutablePermission::notPermitted;
  fresh.onOpenPanel = [&c](const OpenPanelRequest&) { return c.response; };
  // A box that follows the question (why the bit could not be set) is cancelled.
  fresh.onAlertWithButtons = [&c](const AlertRequest& box) -> std::size_t {
    // Both conditions are needed. With "allow" and a bit that cannot be set, the question gets its
    // default button, and the box explaining the failure is then cancelled; allowing there too
    // would lead back to a picker that keeps returning the same file.
    const bool allows = c.answer == Answer::allow && box.messageText == kQuestion;
    return allows ? box.defaultButton : box.cancelButton;
  };

  const ProjectorPick pick = pickProjector(fresh, kLinuxProjectorProfile);
  // Comparing two booleans checks both directions: a usable case has to be picked, and an unusable
  // one must end in some other outcome, whichever it is.
  EXPECT_EQ(pick.outcome == ProjectorPick::Outcome::picked, c.usable) << c.what;
  if (c.usable) {
    EXPECT_EQ(pick.path, kPicked) << c.what;
  }
  // The count must be exactly 0 or 1, so a question asked needlessly fails the case just as a
  // missing or repeated one does.
  EXPECT_EQ(fresh.count("runAlertWithButtons " + kQuestion), c.answer == Answer::none ? 0U : 1U)
      << c.what;
  // Permission is changed only on the user's word. The attempt is expected even where it fails:
  // the case "allowed, but the bit cannot be set" counts 1 here and is still unusable.
  EXPECT_EQ(fresh.count("makeExecutableForOwner " + kPicked), c.answer == Answer::allow ? 1U : 0U)
      << c.what;
  EXPECT_FALSE(storedAnything(fresh)) << c.what << ": remembered only once it has started";
}

TEST_F(LinuxProfile, APickThatPassesTheCheckCountsWhenItRunsOrTheUserLetsItRun) {
  const std::string elf = x86_64Program();
  // The response holds the panel's result, 1 for confirmed and 0 for cancelled, and then the
  // selection. The last two cases separate them: a cancelled panel that still carries a path, and
  // a confirmed one without a path, must both give no pick.
  const PickCase cases[] = {
      {"executable file", {1, {kPicked}}, FileKind::executableFile, elf, Answer::none, true, true},
      {"a script",
       {1, {kPicked}},
       FileKind::executableFile,
       "#!/bin/sh\n",
       Answer::none,
       true,
       true},
      {"download without the bit, allowed",
       {1, {kPicked}},
       FileKind::regularFile,
       elf,
       Answer::allow,
       true,
       true},
      {"allowed, but the bit cannot be set",
       {1, {kPicked}},
       FileKind::regularFile,
       elf,
       Answer::allow,
       false,
       false},
      {"not allowed", {1, {kPicked}}, FileKind::regularFile, elf, Answer::cancel, true, false},
      {"folder", {1, {kPicked}}, FileKind::directory, "", Answer::none, true, false},
      {"device or pipe", {1, {kPicked}}, FileKind::other, "", Answer::none, true, false},
      {"gone meanwhile", {1, {kPicked}}, FileKind::missing, "", Answer::none, true, false},
      {"cancelled with a selection kept",
       {0, {kPicked}},
       FileKind::executableFile,
       elf,
       Answer::none,
       true,
       false},
      {"confirmed without a selection",
       {1, {}},
       FileKind::executableFile,
       elf,
       Answer::none,
       true,
       false},
  };
  for (const PickCase& c : cases) expectPick(c);
}

TEST_F(LinuxProfile, TheQuestionAboutRunningAPickOffersAllowAndCancel) {
  addFile(platform, kPicked, x86_64Program(), FileKind::regularFile);
  platform.onOpenPanel = [](const OpenPanelRequest&) { return OpenPanelResponse{1, {kPicked}}; };

  (void)pickProjector(platform, kLinuxProjectorProfile);

  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  const AlertRequest& question = platform.alertsWithButtons[0];
  EXPECT_EQ(question.messageText, kQuestion);
  // It names the file it would change.
  EXPECT_EQ(question.informativeText,
            "Deseja permitir que ~/Downloads/flashplayer seja executado como programa?");
  EXPECT_EQ(question.buttons, (std::vector<std::string>{"Permitir", "Cancelar"}));
  // Both values are positions in the list of buttons: 0 is Permitir and 1 is Cancelar.
  EXPECT_EQ(question.defaultButton, 0U);
  EXPECT_EQ(question.cancelButton, 1U);
}

// What is not a program gets a box that says what it is, before any question about running it,
// and leads back to the picker: Escolher outro… picks again, Cancelar gives up.
struct RefusedPickCase {
  std::string start;
  std::string whatItIs;
  std::string whatToDo;
};

// The case's file picked first, then a projector: the box comes once, and the second pick counts.
void expectRefusedThenPickedAgain(const RefusedPickCase& c) {
  // No answer to boxes is set here, so the fake's own answer has to be the one that leads from the
  // refusal back to the picker.
  RecordingPlatform fresh;
  setUpMachine(fresh);
  // The file lacks the execute bit on purpose. If the question about running it came before the
  // look at its contents, a second box would appear and the count below would fail.
  addFile(fresh, kPicked, c.start, FileKind::regularFile);
  const std::string good = "/home/u/Downloads/fp/flashplayer";
  addFile(fresh, good, x86_64Program());
  std::vector<std::string> picks = {kPicked, good};
  fresh.onOpenPanel = [&picks](const OpenPanelRequest&) {
    // The path is copied out before erase, which would invalidate a reference to the first
    // element. Each opening of the panel uses up one entry: first the refused file, then the good
    // one.
    std::string next = picks.front();
    picks.erase(picks.begin());
    return OpenPanelResponse{1, {next}};
  };

  const ProjectorPick pick = pickProjector(fresh, kLinuxProjectorProfile);

  // The single box also shows that the second pick raised no question. The assertion ends this
  // helper early if there is no box to index.
  ASSERT_EQ(fresh.alertsWithButtons.size(), 1U) << c.whatItIs;
  const AlertRequest& box = fresh.alertsWithButtons[0];
  EXPECT_EQ(box.messageText, c.whatItIs);
  EXPECT_EQ(box.informativeText, c.whatToDo);
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"Escolher outro…", "Cancelar"}));
  EXPECT_EQ(box.defaultButton, 0U);
  EXPECT_EQ(box.cancelButton, 1U);
  EXPECT_EQ(fresh.count("makeExecutableForOwner " + kPicked), 0U) << "asked before the check";
  EXPECT_EQ(pick.outcome, ProjectorPick::Outcome::picked);
  EXPECT_EQ(pick.path, good);
}

TEST_F(LinuxProfile, ARefusedPickSaysWhatItIsThenThePickerComesAgain) {
  // Each start leads to its own message. The ARM case has to name both machines, the file's and
  // the launcher's. The 32-bit case is refused because its loader was never added to the fake;
  // with the loader present, the same kind of file would count as a program.
  const RefusedPickCase cases[] = {
      {peStart(0x14c), "Este é um programa para Windows.",
       "No Linux, escolha o Flash Player Projector para Linux: o arquivo flashplayer, que vem "
       "em flash_player_sa_linux.x86_64.tar.gz."},
      {elfStart(true, kMachineAarch64),
       "Este programa foi feito para outro tipo de processador (ARM de 64 bits).",
       "Escolha o Flash Player Projector feito para este computador (x86 de 64 bits)."},
      {elfStart(false, 3, std::string("/lib/ld-linux.so.2")),
       "Este é um programa de 32 bits, e este sistema não tem o suporte a programas de 32 bits "
       "instalado.",
       "Escolha o Flash Player Projector de 64 bits, ou instale o suporte a programas de 32 bits "
       "do sistema."},
      {"CWS\x0a", "Este é o arquivo do jogo, não o Flash Player.",
       "Escolha o programa Flash Player Projector, que abre o jogo."},
      {"PK\x03\x04", "Este arquivo está compactado.",
       "Extraia-o e escolha o Flash Player de dentro."},
      {"just text\n", "Este arquivo não é um programa.",
       "Escolha o Flash Player Projector: o arquivo flashplayer."},
  };
  for (const RefusedPickCase& c : cases) expectRefusedThenPickedAgain(c);
}

TEST_F(LinuxProfile, CancelarInTheRefusalBoxEndsThePicking) {
  // Three bytes are enough to recognise the movie, so the refusal does not depend on a whole
  // header.
  addFile(platform, kPicked, "CWS", FileKind::regularFile);
  platform.onOpenPanel = [](const OpenPanelRequest&) { return OpenPanelResponse{1, {kPicked}}; };
  platform.onAlertWithButtons = [](const AlertRequest& box) { return box.cancelButton; };
  EXPECT_EQ(pickProjector(platform, kLinuxProjectorProfile).outcome,
            ProjectorPick::Outcome::cancelled);
  // The fake would return the same file again, so a second panel would show that Cancelar had been
  // taken for Escolher outro….
  EXPECT_EQ(platform.openPanels.size(), 1U);
}

// The order matters: flashplayer is the third entry, index 2, and the extraction tests expect that
// index in the recorded call. Moving or adding entries before it means changing those
// expectations.
ArchiveListing downloadListing() {
  return {
      .status = ArchiveListing::Status::listed,
      .entries = {{.path = "LGPL/", .type = ArchiveEntry::Type::directory, .size = 0},
                  {.path = "readme.txt", .type = ArchiveEntry::Type::regularFile, .size = 9},
                  {.path = "flashplayer", .type = ArchiveEntry::Type::regularFile, .size = 1000}}};
}

// The Linux download is a tarball: its flashplayer goes into the user's data folder, on the
// user's word, and that copy is the pick.
TEST_F(LinuxProfile, APickedTarballIsExtractedAndItsFlashplayerIsThePick) {
  const std::string tarball = "/home/u/Downloads/flash_player_sa_linux.x86_64.tar.gz";
  addFile(platform, tarball, "\x1f\x8b\x08", FileKind::regularFile);
  // The fake needs two things for a tarball: the listing says which entries it holds, and the
  // contents are the bytes an extraction writes. The first bytes added above just mark the file as
  // a gzip.
  platform.archives[tarball] = downloadListing();
  platform.archiveContents[tarball] = x86_64Program();
  platform.onOpenPanel = [&tarball](const OpenPanelRequest&) {
    return OpenPanelResponse{1, {tarball}};
  };

  const ProjectorPick pick = pickProjector(platform, kLinuxProjectorProfile);

  // The offer is the only box. Once extracted, the program is accepted without a separate question
  // about running it.
  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  const AlertRequest& offer = platform.alertsWithButtons[0];
  EXPECT_EQ(offer.messageText, "Este arquivo compactado contém o Flash Player.");
  EXPECT_EQ(offer.informativeText,
            "Ele pode ser extraído para ~/.local/share/velquarin/player e usado a partir de lá.");
  EXPECT_EQ(offer.buttons, (std::vector<std::string>{"Extrair e usar", "Cancelar"}));
  EXPECT_EQ(offer.defaultButton, 0U);
  // The call records the archive, the entry's index and the destination. Entry 0 is the LGPL
  // folder and entry 1 the readme, so 2 is flashplayer.
  EXPECT_EQ(platform.count("extractArchiveEntry " + tarball + " 2 " + kExtracted), 1U);
  EXPECT_EQ(pick.outcome, ProjectorPick::Outcome::picked);
  EXPECT_EQ(pick.path, kExtracted);
  // Removal is kept for refused files; an accepted copy has to stay, since the pick now points to
  // it.
  EXPECT_EQ(platform.count("removeExtractedFile " + kExtracted), 0U);
  EXPECT_FALSE(storedAnything(platform));
}

// What was extracted and then refused (for another machine, a Windows program, an empty file) is
// not left behind as a flashplayer where the launcher looks for one.
TEST_F(LinuxProfile, AnExtractedFileThatIsRefusedIsRemoved) {
  const std::string tarball = "/home/u/Downloads/flash_player_sa_linux.x86_64.tar.gz";
  const std::string extraction = "extractArchiveEntry " + tarball + " 2 " + kExtracted;
  // The Windows bytes contain NULs, so their length of 8 is given; without it the string would end
  // after three bytes. The last entry is an empty file, which is extracted successfully and then
  // refused for its contents.
  const std::string refused[] = {elfStart(true, kMachineAarch64),
                                 std::string("MZ\x90\0\x03\0\0\0", 8), std::string()};
  for (const std::string& contents : refused) {
    RecordingPlatform fresh;
    setUpMachine(fresh);
    addFile(fresh, tarball, "\x1f\x8b\x08", FileKind::regularFile);
    fresh.archives[tarball] = downloadListing();
    fresh.archiveContents[tarball] = contents;
    fresh.onOpenPanel = [&tarball](const OpenPanelRequest&) {
      return OpenPanelResponse{1, {tarball}};
    };
    fresh.onAlertWithButtons = [](const AlertRequest& box) {
      // The boxes are told apart by their first button. The offer is accepted so that the
      // extraction runs, and the refusal that follows is cancelled, which ends the loop of picks.
      return box.buttons.front() == "Extrair e usar" ? box.defaultButton : box.cancelButton;
    };

    EXPECT_EQ(pickProjector(fresh, kLinuxProjectorProfile).outcome,
              ProjectorPick::Outcome::cancelled);
    // Both counts are needed. A missing file alone could also mean that nothing had been
    // extracted; one extraction and one removal show that it was written and then taken away.
    EXPECT_EQ(fresh.count(extraction), 1U);
    EXPECT_EQ(fresh.count("removeExtractedFile " + kExtracted), 1U);
    EXPECT_FALSE(fresh.existingPaths.contains(kExtracted)) << contents.size();
  }
}

TEST_F(LinuxProfile, ATarballThatCannotGiveAProjectorSaysWhy) {
  const std::string tarball = "/home/u/Downloads/x.tar.gz";
  struct Case {
    const char* what;
    ArchiveListing listing;
    std::string contents;  // what an extraction writes; empty: it fails
    std::string whatItIs;
    std::string whatToDo;
  };
  // The cases follow the stages of a pick. The first three fail at the listing, before anything is
  // offered; the fourth fails while extracting; the last extracts a file that is then refused for
  // its machine.
  const Case cases[] = {
      {"no flashplayer",
       {.status = ArchiveListing::Status::listed,
        .entries = {{.path = "readme.txt", .type = ArchiveEntry::Type::regularFile, .size = 1}}},
       "",
       "Este arquivo está compactado.",
       "Ele não contém o Flash Player (um arquivo chamado flashplayer). Escolha o Flash Player "
       "Projector para Linux."},
      {"no archive reader",
       {.status = ArchiveListing::Status::readerMissing, .entries = {}},
       "",
       "Este arquivo está compactado.",
       "Não foi possível abri-lo aqui: extraia o arquivo e escolha o flashplayer de dentro."},
      {"a gzip that holds no tar",
       {.status = ArchiveListing::Status::unreadable, .entries = {}},
       "",
       "Este arquivo está compactado.",
       "Extraia-o e escolha o Flash Player de dentro."},
      {"the extraction fails", downloadListing(), "", "O Flash Player não pôde ser extraído.",
       "Verifique se há espaço livre em ~/.local/share/velquarin/player, ou extraia o arquivo e "
       "escolha o flashplayer de dentro."},
      {"what was inside is for another machine", downloadListing(), elfStart(true, kMachineAarch64),
       "Este programa foi feito para outro tipo de processador (ARM de 64 bits).",
       "Escolha o Flash Player Projector feito para este computador (x86 de 64 bits)."},
  };
  for (const Case& c : cases) {
    RecordingPlatform fresh;
    setUpMachine(fresh);
    addFile(fresh, tarball, "\x1f\x8b\x08", FileKind::regularFile);
    fresh.archives[tarball] = c.listing;
    // Leaving the entry out makes the fake's extraction fail. Storing an empty string instead
    // would be a successful extraction of an empty file, which is a different case.
    if (!c.contents.empty()) fresh.archiveContents[tarball] = c.contents;
    fresh.onOpenPanel = [&tarball](const OpenPanelRequest&) {
      return OpenPanelResponse{1, {tarball}};
    };
    // Extrair e usar, then Cancelar in the box that follows.
    fresh.onAlertWithButtons = [](const AlertRequest& box) {
      return box.buttons.front() == "Extrair e usar" ? box.defaultButton : box.cancelButton;
    };

    EXPECT_EQ(pickProjector(fresh, kLinuxProjectorProfile).outcome,
              ProjectorPick::Outcome::cancelled)
        << c.what;
    // The number of boxes varies: a listing that fails shows one, while a failure after the offer
    // shows two. The reason is in the last box either way, hence back() below.
    ASSERT_FALSE(fresh.alertsWithButtons.empty()) << c.what;
    const AlertRequest& box = fresh.alertsWithButtons.back();
    EXPECT_EQ(box.messageText, c.whatItIs) << c.what;
    EXPECT_EQ(box.informativeText, c.whatToDo) << c.what;
  }
}

// Why an extraction failed picks the box: the archive's fault is told as a listing's would be.
TEST_F(LinuxProfile, AFailedExtractionSaysWhetherTheArchiveOrTheFolderIsAtFault) {
  const std::string tarball = "/home/u/Downloads/x.tar.gz";
  const std::string archiveAtFault = "Este arquivo está compactado.";
  const std::string noSpace =
      "Verifique se há espaço livre em ~/.local/share/velquarin/player, ou extraia o arquivo e "
      "escolha o flashplayer de dentro.";
  struct Case {
    ArchiveExtraction failure;
    std::string whatItIs;
    std::string whatToDo;
  };
  // The first three results blame the archive or its reader and reuse the heading for a compressed
  // file. The other three blame the destination or have no known cause, and share the advice about
  // free space. Each result needs a row here, because several of them differ in the advice alone.
  const Case cases[] = {
      {ArchiveExtraction::entryChanged, archiveAtFault,
       "Extraia-o e escolha o Flash Player de dentro."},
      {ArchiveExtraction::tooLarge, archiveAtFault,
       "Ele é grande demais para conter só o Flash Player. Extraia-o e escolha o Flash Player de "
       "dentro."},
      {ArchiveExtraction::readerMissing, archiveAtFault,
       "Não foi possível abri-lo aqui: extraia o arquivo e escolha o flashplayer de dentro."},
      {ArchiveExtraction::folderNotWritable, "O Flash Player não pôde ser extraído.", noSpace},
      {ArchiveExtraction::diskFull, "O Flash Player não pôde ser extraído.", noSpace},
      {ArchiveExtraction::failed, "O Flash Player não pôde ser extraído.", noSpace},
  };
  for (const Case& c : cases) {
    RecordingPlatform fresh;
    setUpMachine(fresh);
    addFile(fresh, tarball, "\x1f\x8b\x08", FileKind::regularFile);
    // The listing succeeds and holds a flashplayer, so the failure set on the next line can only
    // show up during the extraction.
    fresh.archives[tarball] = downloadListing();
    fresh.extractionFailure = c.failure;
    fresh.onOpenPanel = [&tarball](const OpenPanelRequest&) {
      return OpenPanelResponse{1, {tarball}};
    };
    fresh.onAlertWithButtons = [](const AlertRequest& box) {
      return box.buttons.front() == "Extrair e usar" ? box.defaultButton : box.cancelButton;
    };

    EXPECT_EQ(pickProjector(fresh, kLinuxProjectorProfile).outcome,
              ProjectorPick::Outcome::cancelled)
        << c.whatToDo;
    // The first box is the offer and the second the explanation, which is why index 1 is checked
    // below.
    ASSERT_EQ(fresh.alertsWithButtons.size(), 2U) << c.whatToDo;
    EXPECT_EQ(fresh.alertsWithButtons[1].messageText, c.whatItIs);
    EXPECT_EQ(fresh.alertsWithButtons[1].informativeText, c.whatToDo);
    EXPECT_FALSE(fresh.existingPaths.contains(kExtracted)) << c.whatToDo;
  }
}

TEST_F(LinuxProfile, APlatformWithoutArchivesRefusesATarballAsUnopenable) {
  const std::string tarball = "/home/u/Downloads/x.tar.gz";
  addFile(platform, tarball, "\x1f\x8b\x08", FileKind::regularFile);
  // The listing is there on purpose: the archive would be readable if it were asked for. That
  // makes the zero count of listArchive below a real check that the missing access is noticed
  // first.
  platform.archives[tarball] = downloadListing();
  platform.offersArchiveAccess = false;
  platform.onOpenPanel = [&tarball](const OpenPanelRequest&) {
    return OpenPanelResponse{1, {tarball}};
  };
  platform.onAlertWithButtons = [](const AlertRequest& box) { return box.cancelButton; };

  EXPECT_EQ(pickProjector(platform, kLinuxProjectorProfile).outcome,
            ProjectorPick::Outcome::cancelled);
  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  EXPECT_EQ(platform.alertsWithButtons[0].informativeText,
            "Não foi possível abri-lo aqui: extraia o arquivo e escolha o flashplayer de dentro.");
  EXPECT_EQ(platform.count("listArchive " + tarball), 0U);
}

// The boxes shown when the user allows the pick to run and the bit is then set with this result.
std::vector<AlertRequest> boxesAfterAllowing(ExecutablePermission permission) {
  RecordingPlatform fresh;
  setUpMachine(fresh);
  addFile(fresh, kPicked, x86_64Program(), FileKind::regularFile);
  fresh.executablePermission = permission;
  fresh.onOpenPanel = [](const OpenPanelRequest&) { return OpenPanelResponse{1, {kPicked}}; };
  // Permitir, then Cancelar in the box that follows.
  fresh.onAlertWithButtons = [](const AlertRequest& box) {
    return box.messageText == kQuestion ? box.defaultButton : box.cancelButton;
  };
  // Only "not picked" is required, because the outcome depends on the permission result: for
  // notAFile there is no second box to cancel.
  EXPECT_NE(pickProjector(fresh, kLinuxProjectorProfile).outcome, ProjectorPick::Outcome::picked);
  return fresh.alertsWithButtons;
}

// The user allowed it, but the bit could not be set: the box says why and how a copy helps.
TEST_F(LinuxProfile, AnExecuteBitThatCannotBeSetIsExplained) {
  const std::string copyIt = "Copie-o para uma pasta sua, como Downloads, e escolha a cópia.";
  // The advice to copy the file ends each message. When the cause is unknown, as with failed, it
  // stands alone, without a guessed reason before it.
  const std::pair<ExecutablePermission, std::string> cases[] = {
      {ExecutablePermission::notPermitted,
       "Ele pertence a outro usuário, ou está num disco que não guarda essa permissão. " + copyIt},
      {ExecutablePermission::readOnly, "Ele está num disco somente para leitura. " + copyIt},
      {ExecutablePermission::failed, copyIt},
  };
  for (const auto& [permission, whatToDo] : cases) {
    const std::vector<AlertRequest> boxes = boxesAfterAllowing(permission);
    // The first box is the question that was allowed, the second the explanation of why it did not
    // work.
    ASSERT_EQ(boxes.size(), 2U) << whatToDo;
    EXPECT_EQ(boxes[1].messageText, "Não foi possível permitir que ele seja executado.");
    EXPECT_EQ(boxes[1].informativeText, whatToDo);
    EXPECT_EQ(boxes[1].buttons, (std::vector<std::string>{"Escolher outro…", "Cancelar"}));
  }
  // A single box means that the question was asked and no explanation followed: advice to copy the
  // file would be no use when the file itself is no longer there.
  EXPECT_EQ(boxesAfterAllowing(ExecutablePermission::notAFile).size(), 1U)
      << "a file gone meanwhile is not found, as before";
}

TEST_F(LinuxProfile, DecliningTheExtractionExtractsNothing) {
  const std::string tarball = "/home/u/Downloads/fp.tar.xz";
  addFile(platform, tarball,
          std::string("\xfd"
                      "7zXZ\0",
                      6),
          FileKind::regularFile);
  platform.archives[tarball] = downloadListing();
  platform.archiveContents[tarball] = x86_64Program();
  platform.onOpenPanel = [&tarball](const OpenPanelRequest&) {
    return OpenPanelResponse{1, {tarball}};
  };
  platform.onAlertWithButtons = [](const AlertRequest& box) { return box.cancelButton; };

  // Declining the offer gives unusable, whereas Cancelar in a refusal box gives cancelled. Callers
  // can tell the two apart, so the outcomes must not be merged.
  EXPECT_EQ(pickProjector(platform, kLinuxProjectorProfile).outcome,
            ProjectorPick::Outcome::unusable);
  EXPECT_FALSE(platform.existingPaths.contains(kExtracted));
}

// --- Starting, and what a pick leaves behind
// ------------------------------------------------------

TEST_F(LinuxProfile, StartsTheProjectorItselfWithTheTargetAsItsOnlyArgument) {
  // The targets hold "&", "%2F", a space, quotes and a fragment. Each has to arrive unchanged as
  // one argument; splitting at the space or quoting for a shell would alter the third one.
  const std::string targets[] = {
      kTarget,
      "https://sorvanta.com.br/spacemap/preloader.swf?sid=a1&lang=pt-BR&next=%2Fhub%3Fx%3D1",
      "http://192.168.0.10:8080/spacemap/preloader.swf?a=b c&d=%25&e=\"q\"#frag",
  };
  for (const std::string& target : targets) {
    RecordingPlatform fresh;
    fresh.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) {
      // A process that is still running when the watch ends counts as a successful start, so no
      // box follows and the launcher can close.
      return ended(ProcessRun::End::stillRunning);
    };
    // The false says that the projector was found and not picked, so a successful start has
    // nothing to store.
    startProjector(fresh, kLinuxProjectorProfile, LocatedProjector{kBesideLauncher, false}, target);

    ASSERT_EQ(fresh.processRuns.size(), 1U) << target;
    EXPECT_EQ(fresh.processRuns[0].launchPath, kBesideLauncher);
    EXPECT_EQ(fresh.processRuns[0].arguments, std::vector<std::string>{target});
    // The length of the watch: a projector that ends within these two seconds can be reported as
    // failed, and one that outlives them counts as started.
    EXPECT_EQ(fresh.processRuns[0].limit, std::chrono::seconds(2));
    const std::vector<std::string> calls = {"claimProjectorStart " + target + " 10000",
                                            "runProcess " + kBesideLauncher, "terminate"};
    // The full list of calls is compared. The start is claimed before the process runs and the
    // launcher terminates last; a further lookup of the file, a stored setting or a box would make
    // the vectors differ.
    EXPECT_EQ(fresh.calls, calls) << target;
  }
}

TEST_F(LinuxProfile, AMissingLibraryIsNamedWithThePackageOfThisDistribution) {
  // The advice is built from this file: the ID leads to apt, and the package carries the name it
  // has in Ubuntu 24.04, with the t64 suffix.
  platform.fileStarts["/etc/os-release"] = "ID=ubuntu\nID_LIKE=debian\nVERSION_ID=\"24.04\"\n";
  platform.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) {
    // Status 127 with this text is how the dynamic loader reports a library it cannot find. The
    // library's name in the box has to come from this output, as nothing else in the test mentions
    // it.
    ProcessRun run = ended(ProcessRun::End::exited, 127,
                           "flashplayer: error while loading shared libraries: "
                           "libgtk-x11-2.0.so.0: cannot open shared object file: No such "
                           "file or directory\n");
    // The log's path is given already shortened and ends the message, so the user can look up the
    // full output.
    run.outputLog = "~/.local/state/velquarin/projector.log";
    return run;
  };
  platform.onAlertWithButtons = [](const AlertRequest& box) { return box.cancelButton; };

  startProjector(platform, kLinuxProjectorProfile, LocatedProjector{kBesideLauncher, false},
                 kTarget);

  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  EXPECT_EQ(platform.alertsWithButtons[0].messageText, "Não foi possível abrir o Flash Player");
  EXPECT_EQ(platform.alertsWithButtons[0].informativeText,
            "Falta a biblioteca libgtk-x11-2.0.so.0. Para instalá-la, abra um terminal e digite:\n"
            "sudo apt install libgtk2.0-0t64\n\n"
            "O registro do Flash Player está em ~/.local/state/velquarin/projector.log.");
  EXPECT_EQ(platform.alertsWithButtons[0].buttons,
            (std::vector<std::string>{"Escolher outro…", "OK"}));
}

// A pick is remembered once its projector has survived the watch, never before: one that fails
// leaves what was remembered before.
void startAPick(RecordingPlatform& platform, bool survives) {
  // No file is added at this old path, so the search passes it over and reaches the picker. The
  // value stays in the settings and shows whether a later step replaced it.
  platform.defaults[std::string(kProjectorPathKey)] = "/home/u/old";
  addFile(platform, kPicked, x86_64Program());
  platform.onOpenPanel = [](const OpenPanelRequest&) { return OpenPanelResponse{1, {kPicked}}; };
  platform.onAlertWithButtons = [](const AlertRequest& box) { return box.cancelButton; };
  platform.onRunProcess = [survives](const RecordingPlatform::ProcessRunCall&) {
    // The two ends of a watch: still running when the time is up, or ended early with status 1.
    return survives ? ended(ProcessRun::End::stillRunning) : ended(ProcessRun::End::exited, 1);
  };

  // The location is an argument, so the search and the pick are complete before the start begins.
  startProjector(platform, kLinuxProjectorProfile,
                 locateProjector(platform, kLinuxProjectorProfile), kTarget);
}

TEST_F(LinuxProfile, APickIsRememberedOnlyAfterItsProjectorHasStarted) {
  startAPick(platform, true);

  EXPECT_EQ(platform.defaults[std::string(kProjectorPathKey)], kPicked);
  // Looks up the first position of each call in the one recorded sequence, so comparing the two
  // iterators compares their order in time. A start that was never recorded gives end() and fails
  // the comparison.
  const auto start =
      std::find(platform.calls.begin(), platform.calls.end(), "runProcess " + kPicked);
  const auto store = std::find(platform.calls.begin(), platform.calls.end(),
                               "setStringForKey FlashProjectorPath " + kPicked);
  EXPECT_LT(start, store) << "stored before the start";
  EXPECT_TRUE(platform.alertsWithButtons.empty());
}

TEST_F(LinuxProfile, APickWhoseProjectorFailsLeavesWhatWasRememberedBefore) {
  startAPick(platform, false);

  // The pick was confirmed in the panel and its process was launched, yet the setting keeps the
  // old path, because status 1 ended the watch early.
  EXPECT_EQ(platform.defaults[std::string(kProjectorPathKey)], "/home/u/old");
  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  EXPECT_EQ(platform.alertsWithButtons[0].buttons[0], "Escolher outro…");
}

TEST_F(LinuxProfile, AChoiceThatCannotBeKeptIsSaidOnceTheGameHasStarted) {
  addFile(platform, kPicked, x86_64Program());
  platform.onOpenPanel = [](const OpenPanelRequest&) { return OpenPanelResponse{1, {kPicked}}; };
  platform.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) {
    return ended(ProcessRun::End::stillRunning);
  };
  // Makes the write of the setting fail, with the folder that the message should name. The game
  // itself starts normally, so this tests a failure that comes after success.
  platform.settingsFailure = SettingsWrite{.result = SettingsWrite::Result::folderNotWritable,
                                           .place = "~/.config/velquarin"};

  startProjector(platform, kLinuxProjectorProfile,
                 locateProjector(platform, kLinuxProjectorProfile), kTarget);

  // This box is recorded in alerts and not in alertsWithButtons: it informs the user and offers no
  // choice, since the game is already open.
  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].messageText,
            "O Flash Player foi aberto, mas sua escolha não pôde ser guardada");
  EXPECT_EQ(
      platform.alerts[0].informativeText,
      "A pasta ~/.config/velquarin não pode ser gravada. Na próxima vez, o Inicializador não vai "
      "se lembrar desta escolha.");
  // The failed write must not cause a second start, and the launcher still closes as its last
  // step, after the message.
  EXPECT_EQ(platform.processRuns.size(), 1U);
  EXPECT_EQ(platform.calls.back(), "terminate");
}

// The box for a launcher in ~/.local/lib/velquarin/launcher: the bundled place, and the picker.
void expectNotFoundBox(const AlertRequest& box) {
  EXPECT_EQ(box.messageText, "Flash Player não encontrado");
  EXPECT_EQ(box.informativeText,
            "Instale ou localize o Adobe Flash Player Projector e tente abrir o jogo novamente. "
            "Ele pode ficar em ~/.local/lib/velquarin/player/flashplayer, ou você pode escolher "
            "onde ele está.");
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"Escolher…", "OK"}));
  EXPECT_EQ(box.defaultButton, 0U);
  EXPECT_EQ(box.cancelButton, 1U);
}

// With nothing found, the box says where a projector goes on this machine and offers the picker
// on the same link.
TEST_F(LinuxProfile, NotFoundNamesTheBundledPlaceAndOffersThePicker) {
  // Replaces the fixture's location. The launcher now lies below /home/u, so the bundled place is
  // shown with "~" in place of the home folder.
  platform.bundle = "/home/u/.local/lib/velquarin/launcher/velquarin-launcher";
  const std::string good = "/home/u/fp/flashplayer";
  // This path is not among the places searched, so the projector can be reached through the picker
  // alone.
  addFile(platform, good, x86_64Program());
  int panels = 0;
  platform.onOpenPanel = [&](const OpenPanelRequest&) {
    // The first panel comes from the search and picks nothing, which leads to the box; the second
    // is opened from that box and returns the projector.
    return ++panels == 1 ? OpenPanelResponse{} : OpenPanelResponse{1, {good}};
  };
  platform.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) {
    return ended(ProcessRun::End::stillRunning);
  };

  startProjector(platform, kLinuxProjectorProfile,
                 locateProjector(platform, kLinuxProjectorProfile), kTarget);

  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  expectNotFoundBox(platform.alertsWithButtons[0]);
  ASSERT_EQ(platform.processRuns.size(), 1U);
  // The second pick continues the same request: it is started with the original target, so the
  // user does not have to open the link again.
  EXPECT_EQ(platform.processRuns[0].launchPath, good);
  EXPECT_EQ(platform.processRuns[0].arguments, std::vector<std::string>{kTarget});
  // A pick made from the box is stored after its start, just like one made during the search.
  EXPECT_EQ(platform.defaults[std::string(kProjectorPathKey)], good);
}

}  // namespace
}  // namespace velquarin
