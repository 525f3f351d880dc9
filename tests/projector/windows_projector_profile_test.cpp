// The Windows profile through the location and start code, on the recording fake.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program_fixtures.hpp"
#include "projector/projector_location.hpp"
#include "projector/projector_profile.hpp"
#include "projector/projector_start.hpp"
#include "projector/windows_program.hpp"
#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::addFile;
using ::velquarin::testing::peStart;
using ::velquarin::testing::RecordingPlatform;

// The bundled copies are looked for relative to this path: up from Launcher to its parent, then
// down into player. The non-ASCII letter in the user folder has to come through that unchanged.
const std::string kExecutable =
    "C:\\Users\\joão\\AppData\\Local\\Programs\\Velquarin\\Launcher\\VelquarinLauncher.exe";
// Ends in a backslash so the tests can append a file name directly.
const std::string kPlayer = "C:\\Users\\joão\\AppData\\Local\\Programs\\Velquarin\\player\\";
const std::string kTarget = "https://sorvanta.com.br/spacemap/preloader.swf";

// Reduces the call log to the kind lookups and the panel, in their order, so that settings reads
// and header reads in between don't affect the comparison.
std::vector<std::string> existenceChecks(const RecordingPlatform& platform) {
  std::vector<std::string> checks;
  for (const std::string& call : platform.calls) {
    // The fake logs the path after the method name, hence a prefix match with its space;
    // runOpenPanel is logged bare and is compared whole.
    if (call.starts_with("fileKindAtPath ") || call == "runOpenPanel") checks.push_back(call);
  }
  return checks;
}

// No file is added to the fake, so each candidate is reported missing and the search runs to its
// end. The panel has no script either, so it returns an empty response, and the result is nullopt.
TEST(WindowsProfile, TriesTheRememberedThenBothBundledNamesThenAsks) {
  RecordingPlatform platform;
  platform.bundle = kExecutable;
  platform.defaults[std::string(kProjectorPathKey)] = "D:\\Jogos\\flashplayer.exe";

  EXPECT_EQ(locateProjector(platform, kWindowsProjectorProfile), std::nullopt);

  // Comparing whole vectors checks the order and also that no further path was tried and the panel
  // opened only once.
  const std::vector<std::string> expected = {
      "fileKindAtPath D:\\Jogos\\flashplayer.exe",
      "fileKindAtPath " + kPlayer + "flashplayer.exe",
      "fileKindAtPath " + kPlayer + "flashplayer_32_sa.exe",
      "runOpenPanel",
  };
  EXPECT_EQ(existenceChecks(platform), expected);

  // Stops the test here if no panel was opened, since indexing an empty vector is undefined.
  ASSERT_FALSE(platform.openPanels.empty());
  const OpenPanelRequest& request = platform.openPanels[0];
  EXPECT_EQ(request.title, "Selecione seu Flash Player Projector");
  EXPECT_FALSE(request.canChooseDirectories);
  EXPECT_EQ(request.allowedFileTypes, std::vector<std::string>{"exe"});
  EXPECT_EQ(request.fileTypesName, "Programas (*.exe)");
  EXPECT_TRUE(request.startsInDownloadsFolder);
}

// Each remembered file exists but fails by its name or its contents, and the search goes on to the
// bundled copy without rewriting the setting.
TEST(WindowsProfile, ACandidateThatIsNoProgramIsPassedOverAndKept) {
  struct Case {
    const char* what;
    std::string remembered;
    std::string start;
  };
  const Case cases[] = {
      {"a batch file, which cmd.exe would run", "D:\\x\\flashplayer.bat", "@echo off\r\n"},
      {"a PE renamed .cmd", "D:\\x\\flashplayer.cmd", peStart(kPeMachineI386)},
      {"text named .exe", "D:\\x\\flashplayer.exe", "not a program"},
      {"a stream of a file", "D:\\x\\a.txt:flashplayer.exe", peStart(kPeMachineI386)},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    platform.bundle = kExecutable;
    platform.defaults[std::string(kProjectorPathKey)] = c.remembered;
    // Added as a regular file, so it is not passed over as missing; the refusal has to come from
    // the program check.
    addFile(platform, c.remembered, c.start, FileKind::regularFile);
    // Only the second bundled name exists, so the search must also get past the missing
    // flashplayer.exe.
    addFile(platform, kPlayer + "flashplayer_32_sa.exe", peStart(kPeMachineI386),
            FileKind::regularFile);

    const std::optional<LocatedProjector> found =
        locateProjector(platform, kWindowsProjectorProfile);
    // An assertion rather than an expectation, because the lines below dereference the optional.
    ASSERT_TRUE(found) << c.what;
    EXPECT_EQ(found->path, kPlayer + "flashplayer_32_sa.exe") << c.what;
    EXPECT_FALSE(found->picked);
    // A setting that had been removed would show up here as an empty string, because operator[]
    // inserts one for an absent key.
    EXPECT_EQ(platform.defaults[std::string(kProjectorPathKey)], c.remembered) << c.what;
  }
}

// One refused pick, one box, then a good pick. No script answers the box, so the fake returns its
// default button, and that has to be the one leading back to the picker for the second panel to
// open.
TEST(WindowsProfile, ARefusedPickSaysWhatItIsAndLeadsBackToThePicker) {
  struct Case {
    std::string path;
    std::string start;
    const char* whatItIs;
  };
  const Case cases[] = {
      {"C:\\d\\flashplayer.bat", "@echo off",
       "Este tipo de arquivo não pode ser usado como Flash Player."},
      {"C:\\d\\flashplayer_32_sa.zip", "PK\x03\x04", "Este arquivo está compactado."},
      {"C:\\d\\preloader.swf", "FWS\x0a", "Este é o arquivo do jogo, não o Flash Player."},
      {"C:\\d\\arm.exe", peStart(0x01c4),
       "Este programa foi feito para outro tipo de processador."},
      {"C:\\d\\notes.exe", "hello", "Este arquivo não é um programa."},
      {"C:\\d\\Flash.lnk", std::string("L\0\0\0", 4), "Este arquivo é um atalho, não o programa."},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    addFile(platform, c.path, c.start, FileKind::regularFile);
    const std::string good = "C:\\d\\flashplayer_32_sa.exe";
    addFile(platform, good, peStart(kPeMachineI386), FileKind::regularFile);
    int panels = 0;
    // The first panel makes panels 1 and returns the bad path; the second makes it 2 and returns
    // the good one, as would any later panel. The captures are references to locals that outlive
    // the pickProjector call.
    platform.onOpenPanel = [&](const OpenPanelRequest&) {
      return OpenPanelResponse{1, {++panels == 1 ? c.path : good}};
    };

    const ProjectorPick pick = pickProjector(platform, kWindowsProjectorProfile);

    // Exactly one box: none would mean the bad file was taken, two that the good one was refused
    // as well.
    ASSERT_EQ(platform.alertsWithButtons.size(), 1U) << c.path;
    const AlertRequest& box = platform.alertsWithButtons[0];
    EXPECT_EQ(box.messageText, c.whatItIs) << c.path;
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // separate macro arguments.
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"Escolher outro…", "Cancelar"}));
    EXPECT_EQ(pick.outcome, ProjectorPick::Outcome::picked) << c.path;
    EXPECT_EQ(pick.path, good);
    EXPECT_TRUE(platform.defaults.empty()) << "remembered only once it has started";
  }
}

// The same file is met twice, first as the remembered path and then as the user's pick. Only the
// pick brings up a box; the remembered one is passed over silently.
TEST(WindowsProfile, AProgramForAProcessorThisWindowsDoesNotRunIsNeitherStartedNorTaken) {
  // 32-bit Windows, asked which programs it runs: an x64 projector is of no use there.
  RecordingPlatform platform;
  platform.bundle = kExecutable;
  platform.windowsMachines = {kPeMachineI386};
  const std::string x64 = "D:\\Jogos\\flashplayer64.exe";
  platform.defaults[std::string(kProjectorPathKey)] = x64;
  addFile(platform, x64, peStart(kPeMachineAmd64), FileKind::regularFile);
  platform.onOpenPanel = [&x64](const OpenPanelRequest&) { return OpenPanelResponse{1, {x64}}; };
  // Cancelling ends the search. The default button would lead back to the panel, whose script
  // offers the same refused file again each time.
  platform.onAlertWithButtons = [](const AlertRequest& box) { return box.cancelButton; };

  EXPECT_EQ(locateProjector(platform, kWindowsProjectorProfile), std::nullopt);

  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  EXPECT_EQ(platform.alertsWithButtons[0].messageText,
            "Este é um programa de 64 bits, e este Windows é de 32 bits.");
  EXPECT_EQ(platform.alertsWithButtons[0].informativeText,
            "Escolha a versão de 32 bits (x86) do Flash Player Projector, como "
            "flashplayer_32_sa.exe.");
  EXPECT_EQ(platform.defaults[std::string(kProjectorPathKey)], x64) << "left for the user to fix";

  // The same file on 64-bit Windows is the projector.
  platform.windowsMachines = {kPeMachineAmd64, kPeMachineI386};
  // Only the machine list has changed since the refusal: the setting still names this file, so the
  // search can now accept it.
  const std::optional<LocatedProjector> found = locateProjector(platform, kWindowsProjectorProfile);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, x64);
}

// One scripted outcome of runProcess and the text it should lead to; the first four fields are
// copied into the ProcessRun the fake returns.
struct EarlyEndCase {
  ProcessRun::End end;
  // Unsigned and 32 bits wide because Windows reports crashes as codes such as 0xC0000005, which
  // do not fit a signed 32-bit number.
  std::uint32_t status;
  std::string launchError;
  ProcessRun::StartProblem problem;
  // The expected explanation, or nullopt when no box may appear.
  std::optional<std::string> informative;
};

// The box the case expects, with OK and Escolher outro…, or none.
void expectBoxFor(const EarlyEndCase& c, const RecordingPlatform& platform) {
  if (c.informative) {
    // A failed assertion leaves only this helper, not its caller, so the check for terminate still
    // runs.
    ASSERT_EQ(platform.alertsWithButtons.size(), 1U) << c.status;
    EXPECT_EQ(platform.alertsWithButtons[0].informativeText, *c.informative);
    EXPECT_EQ(platform.alertsWithButtons[0].buttons.size(), 2U);
  } else {
    EXPECT_TRUE(platform.alertsWithButtons.empty()) << c.status;
  }
}

// Plays one outcome through startProjector. The scripted run returns at once, so no test waits;
// the time limit is only checked as it was passed on.
void expectEarlyEnd(const EarlyEndCase& c, const std::string& projector) {
  RecordingPlatform platform;
  platform.onRunProcess = [&c](const RecordingPlatform::ProcessRunCall&) {
    ProcessRun run;
    run.end = c.end;
    run.status = c.status;
    run.launchError = c.launchError;
    run.startProblem = c.problem;
    return run;
  };
  // Answers with the cancel button so that a row ends after its one box instead of going on to
  // choose another projector.
  platform.onAlertWithButtons = [](const AlertRequest& box) { return box.cancelButton; };

  startProjector(platform, kWindowsProjectorProfile, LocatedProjector{projector, false}, kTarget);

  ASSERT_EQ(platform.processRuns.size(), 1U);
  EXPECT_EQ(platform.processRuns[0].arguments, std::vector<std::string>{kTarget});
  // The fake stores milliseconds; chrono compares across units, so 2000 ms equals this.
  EXPECT_EQ(platform.processRuns[0].limit, std::chrono::seconds(2));
  expectBoxFor(c, platform);
  // The launcher ends itself last in every row, whether the projector is still running, has exited
  // or never started.
  EXPECT_EQ(platform.calls.back(), "terminate");
}

// Still running and exit code 0 bring up no box. Known codes get an explanation with the code in
// hexadecimal; of the others, 3 appears in decimal and 0xFFFFFFFF in hexadecimal. A failed launch
// shows the system's own text, unless the start problem is elevationRequired, which has its own
// wording.
TEST(WindowsProfile, NamesAnEarlyEndInItsOwnWordsWhereItKnowsTheCause) {
  // The run gets the full path, while the expected messages name only the file, without its
  // folder.
  const std::string projector = kPlayer + "flashplayer_32_sa.exe";
  using End = ProcessRun::End;
  using Problem = ProcessRun::StartProblem;
  const EarlyEndCase cases[] = {
      {End::stillRunning, 0, "", Problem::unknown, std::nullopt},
      {End::exited, 0, "", Problem::unknown, std::nullopt},
      {End::exited, 3, "", Problem::unknown, "flashplayer_32_sa.exe terminou com o código 3."},
      {End::exited, 0xC0000135U, "", Problem::unknown,
       "flashplayer_32_sa.exe não pôde começar: falta um arquivo DLL de que ele precisa "
       "(0xC0000135). Reinstale o Flash Player Projector ou escolha outra cópia."},
      {End::exited, 0xC000007BU, "", Problem::unknown,
       "flashplayer_32_sa.exe não pôde começar: ele, ou uma DLL de que precisa, foi feito para "
       "outro tipo de processador (0xC000007B)."},
      {End::exited, 0xC0000142U, "", Problem::unknown,
       "flashplayer_32_sa.exe não pôde começar: uma DLL de que ele precisa falhou ao iniciar "
       "(0xC0000142). Reinicie o computador e tente de novo."},
      {End::exited, 0xC0000005U, "", Problem::unknown,
       "flashplayer_32_sa.exe parou por um erro de acesso à memória (0xC0000005). Tente de novo "
       "ou escolha outra cópia do Flash Player Projector."},
      {End::exited, 0xFFFFFFFFU, "", Problem::unknown,
       "flashplayer_32_sa.exe terminou com o código 0xFFFFFFFF."},
      {End::launchFailed, 0, "O sistema não pode encontrar o arquivo especificado.",
       Problem::unknown, "O sistema não pode encontrar o arquivo especificado."},
      {End::launchFailed, 0, "A operação solicitada requer elevação.", Problem::elevationRequired,
       "flashplayer_32_sa.exe pede permissão de administrador, e o Inicializador não abre "
       "programas "
       "como administrador. Use uma cópia do Flash Player Projector que não peça essa "
       "permissão."},
  };
  for (const EarlyEndCase& c : cases) expectEarlyEnd(c, projector);
}

}  // namespace
}  // namespace velquarin
