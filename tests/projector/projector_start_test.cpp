/*
 * Checks how a located projector is started for a target and how the outcome reaches the user.
 * startProjector first claims the target, then runs the program, shows a box if that failed, and
 * finally terminates; a refused claim skips straight to the end, and a missing projector goes to a
 * box without a claim. The tests script the run through onRunProcess and compare the whole calls
 * list, so an extra, lost or reordered step fails them. With kExistenceProfile the program run is
 * the open tool, which receives the projector as an argument.
 */
#include "projector/projector_start.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "existence_profile.hpp"
#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::ended;
using ::velquarin::testing::kExistenceProfile;
using ::velquarin::testing::RecordingPlatform;

// The macro must be defined when this is compiled and has to yield something a std::string can be
// built from.
const std::string kOpenToolPath = VELQUARIN_EXPECTED_OPEN_TOOL;
const std::string kProjector = "/Applications/Flash Player.app";
const std::string kTarget = "https://sorvanta.com.br/spacemap/preloader.swf";

constexpr auto kExited = ProcessRun::End::exited;
constexpr auto kSignalled = ProcessRun::End::signalled;
constexpr auto kStillRunning = ProcessRun::End::stillRunning;

TEST(ProjectorStart, RunsTheOpenToolWithFourUntouchedArgumentsForTenSecondsThenEnds) {
  // These targets hold escapes, a raw space, quotes, a fragment, non-ASCII letters and shell
  // syntax. Each must arrive as one unchanged element: a=b c is not split in two, and %2F does not
  // turn into a slash.
  const std::string targets[] = {
      kTarget,
      // The target's own query and escapes are handed on as they are, never decoded again.
      "https://sorvanta.com.br/spacemap/preloader.swf?sid=a1&lang=pt-BR&next=%2Fhub%3Fx%3D1",
      "http://192.168.0.10:8080/spacemap/preloader.swf?a=b c&d=%25&e=\"q\"#frag",
      "https://sorvanta.com.br/spacemap/preloader.swf?nome=São Paulo;$(id)",
  };
  for (const std::string& target : targets) {
    RecordingPlatform platform;
    startProjector(platform, kExistenceProfile, LocatedProjector{kProjector, false}, target);

    // Stops the test here if nothing ran, because the lines below index the first run.
    ASSERT_EQ(platform.processRuns.size(), 1U) << target;
    EXPECT_EQ(platform.processRuns[0].launchPath, kOpenToolPath);
    const std::vector<std::string> expected = {"-n", kProjector, "--args", target};
    EXPECT_EQ(platform.processRuns[0].arguments, expected);
    EXPECT_EQ(platform.processRuns[0].limit, std::chrono::seconds(10));
    EXPECT_TRUE(platform.alerts.empty()) << target;
    // Asked first whether a click moments ago started this game already.
    const std::vector<std::string> calls = {"claimProjectorStart " + target + " 10000",
                                            "runProcess " + kOpenToolPath, "terminate"};
    // Comparing the full list also fixes the order: the claim has to come before the run, or a
    // second click could start the game twice.
    EXPECT_EQ(platform.calls, calls) << target;
  }
}

TEST(ProjectorStart, ASecondClickOnTheSameGameStartsNothing) {
  RecordingPlatform platform;
  // Makes the claim for this target fail, as if it had been started moments ago.
  platform.recentlyStarted = {kTarget};
  startProjector(platform, kLinuxProjectorProfile, LocatedProjector{kProjector, false}, kTarget);
  EXPECT_TRUE(platform.processRuns.empty());
  EXPECT_TRUE(platform.alerts.empty());
  EXPECT_TRUE(platform.alertsWithButtons.empty());
  // The launcher still terminates, without a box, since for the user the game is already on its
  // way.
  const std::vector<std::string> calls = {"claimProjectorStart " + kTarget + " 10000", "terminate"};
  EXPECT_EQ(platform.calls, calls);

  // Another target is another game.
  RecordingPlatform other;
  // The stored target differs just by its query, so the claim must compare whole targets; a shared
  // beginning is not a match.
  other.recentlyStarted = {kTarget + "?lang=pt-BR"};
  other.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) {
    return ended(ProcessRun::End::stillRunning);
  };
  startProjector(other, kLinuxProjectorProfile, LocatedProjector{kProjector, false}, kTarget);
  EXPECT_EQ(other.processRuns.size(), 1U);
}

TEST(ProjectorStart, FailedStartShowsTheReasonThenEnds) {
  RecordingPlatform platform;
  // Here the program could not be launched at all, so there is no exit status or error output, and
  // the text comes from launchError. The launch path is built into it to show that it is passed on
  // unchanged.
  platform.onRunProcess = [](const RecordingPlatform::ProcessRunCall& run) {
    ProcessRun failed;
    failed.end = ProcessRun::End::launchFailed;
    failed.launchError = "NSTask - launch path (" + run.launchPath + ") not valid";
    return failed;
  };

  startProjector(platform, kExistenceProfile, LocatedProjector{kProjector, false}, kTarget);

  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].messageText, "Não foi possível abrir o Flash Player");
  EXPECT_EQ(platform.alerts[0].informativeText,
            "NSTask - launch path (" + kOpenToolPath + ") not valid");
  const std::vector<std::string> calls = {
      "claimProjectorStart " + kTarget + " 10000", "runProcess " + kOpenToolPath,
      "runAlert Não foi possível abrir o Flash Player", "terminate"};
  EXPECT_EQ(platform.calls, calls);
}

// One way the tool can end, paired with the text the box should then show; what names the row in
// failure messages.
struct ToolEndCase {
  const char* what;
  ProcessRun run;
  std::optional<std::string> informative;  // none: no box at all
};

TEST(ProjectorStart, ToolsOwnFailureIsShownWithItsLastErrorLine) {
  const std::string damaged = "The application cannot be opened because it is damaged.";
  const std::string lsError =
      "LSOpenURLsWithRole() failed with error -10810 for the file " + kProjector + ".";
  // A zero exit or a tool still running at the limit counts as success, even with error output.
  // Otherwise the last line that is not blank is shown, trimmed: after "first complaint" and the
  // damaged line come an empty line and one of just space, tab and carriage return, so the damaged
  // line is chosen. When no such line is left, a sentence is built from the exit code or the
  // signal number, as in the rows for 255 and 9.
  const ToolEndCase cases[] = {
      {"zero exit", ended(kExited, 0, ""), std::nullopt},
      {"zero exit with a warning", ended(kExited, 0, "warning: slow disk\n"), std::nullopt},
      {"still running at the limit", ended(kStillRunning, 0, "partial\n"), std::nullopt},
      {"error line", ended(kExited, 1, lsError + "\n"), lsError},
      {"last of several, blank lines after it",
       ended(kExited, 1, "first complaint\n" + damaged + "\n\n \t\r\n"), damaged},
      {"blanks around it, CRLF", ended(kExited, 1, "  " + damaged + " \r\n"), damaged},
      {"no line end", ended(kExited, 2, "first\nlast words"), "last words"},
      {"nothing written", ended(kExited, 1, ""), kOpenToolPath + " terminou com o código 1."},
      {"only blank lines", ended(kExited, 255, "\n  \n\r\n"),
       kOpenToolPath + " terminou com o código 255."},
      {"signal, nothing written", ended(kSignalled, 9, ""),
       kOpenToolPath + " foi encerrado pelo sinal 9."},
      {"signal after an error line", ended(kSignalled, 6, lsError + "\n"), lsError},
  };
  for (const ToolEndCase& c : cases) {
    RecordingPlatform platform;
    // Capturing the row by reference works because the platform, and the handler with it, ends
    // within the same pass of the loop.
    platform.onRunProcess = [&c](const RecordingPlatform::ProcessRunCall&) { return c.run; };

    startProjector(platform, kExistenceProfile, LocatedProjector{kProjector, false}, kTarget);

    // The steps shared by all rows; the box is added for failures alone, and terminate closes the
    // list either way.
    std::vector<std::string> calls = {"claimProjectorStart " + kTarget + " 10000",
                                      "runProcess " + kOpenToolPath};
    if (c.informative) {
      // Guards the index below: with no box recorded, alerts[0] would be undefined.
      ASSERT_EQ(platform.alerts.size(), 1U) << c.what;
      EXPECT_EQ(platform.alerts[0].messageText, "Não foi possível abrir o Flash Player");
      EXPECT_EQ(platform.alerts[0].informativeText, *c.informative) << c.what;
      calls.emplace_back("runAlert Não foi possível abrir o Flash Player");
    }
    calls.emplace_back("terminate");
    EXPECT_EQ(platform.calls, calls) << c.what;
  }
}

TEST(ProjectorStart, WithoutAProjectorSaysSoOnceAndStartsNothing) {
  RecordingPlatform platform;
  // Without a projector no claim is made, as the calls below show, so a later attempt at the same
  // target is not taken for a second click.
  startProjector(platform, kExistenceProfile, std::nullopt, kTarget);

  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].messageText, "Flash Player não encontrado");
  EXPECT_EQ(platform.alerts[0].informativeText,
            "Instale ou localize o Adobe Flash Player Projector e tente abrir o jogo novamente.");
  EXPECT_TRUE(platform.processRuns.empty());
  const std::vector<std::string> calls = {"runAlert Flash Player não encontrado", "terminate"};
  EXPECT_EQ(platform.calls, calls);
}

TEST(ProjectorStart, OnlyThePlatformsOwnStartErrorIsCaught) {
  RecordingPlatform platform;
  // The return type is spelled out because the body just throws and would otherwise be deduced as
  // void, which does not fit the handler.
  platform.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) -> ProcessRun {
    throw std::logic_error("not a start failure");
  };

  // The exception must come out of startProjector with its type intact, not be turned into a
  // message box about a failed start.
  EXPECT_THROW(
      startProjector(platform, kExistenceProfile, LocatedProjector{kProjector, false}, kTarget),
      std::logic_error);
  EXPECT_TRUE(platform.alerts.empty());
}

}  // namespace
}  // namespace velquarin
