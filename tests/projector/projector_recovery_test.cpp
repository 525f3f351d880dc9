// A projector that cannot start, where the profile lets the user pick another one from the box.
#include <gtest/gtest.h>

#include <map>
#include <optional>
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
using ::velquarin::testing::RecordingPlatform;
using ::velquarin::testing::x86_64Program;

const std::string kTarget = "https://sorvanta.com.br/spacemap/preloader.swf?sid=1";
const std::string kStale = "/home/u/velho/flashplayer";
const std::string kOther = "/home/u/Downloads/flashplayer";
const std::string kCannotOpen = "Não foi possível abrir o Flash Player";
const std::string kNotFound = "Flash Player não encontrado";
// Positions in the box's button list, which the alert handler returns as its answer.
constexpr std::size_t kChooseAnother = 0;
constexpr std::size_t kOk = 1;

// A run that exits with status 1; its error text is what the box later shows.
ProcessRun failedWith(std::string logLine) {
  ProcessRun run;
  run.end = ProcessRun::End::exited;
  run.status = 1;
  run.standardError = std::move(logLine);
  return run;
}

// A projector still running when the wait ends counts as started, so this is the successful
// outcome.
ProcessRun running() {
  ProcessRun run;
  run.end = ProcessRun::End::stillRunning;
  return run;
}

class Recovery : public ::testing::Test {
 protected:
  // kStale is remembered but gets no file here. The tests hand it to startProjector as already
  // located, so it is run without a new search. kOther is added as a program because a pick is
  // checked before it is accepted.
  Recovery() {
    platform.defaults[std::string(kProjectorPathKey)] = kStale;
    ::velquarin::testing::runAsX86_64(platform);
    addFile(platform, kOther, x86_64Program());
    // The stale projector fails, any other runs.
    platform.onRunProcess = [](const RecordingPlatform::ProcessRunCall& call) {
      return call.launchPath == kStale ? failedWith("stale: wrong ELF class: ELFCLASS32\n")
                                       : running();
    };
  }

  // Scripts one answer per box, in order. The counter lives inside the handler, hence mutable.
  // Once the answers run out the cancel button is returned, so an unexpected extra box ends the
  // flow instead of repeating it.
  void answerBoxes(std::vector<std::size_t> answers) {
    platform.onAlertWithButtons = [answers,
                                   next = std::size_t{0}](const AlertRequest& box) mutable {
      return next < answers.size() ? answers[next++] : box.cancelButton;
    };
  }

  // The result is a parameter so that a test can cancel the panel and still have paths in the
  // response.
  void pickerGives(long result, const std::vector<std::string>& paths) {
    platform.onOpenPanel = [result, paths](const OpenPanelRequest&) {
      return OpenPanelResponse{result, paths};
    };
  }

  std::vector<std::string> startedPrograms() const {
    std::vector<std::string> programs;
    for (const auto& run : platform.processRuns) programs.push_back(run.launchPath);
    return programs;
  }

  // Uses at() since operator[] is not available on a const map; it throws if nothing is stored
  // under the key.
  std::string remembered() const { return platform.defaults.at(std::string(kProjectorPathKey)); }

  RecordingPlatform platform;
};

TEST_F(Recovery, BoxOffersAnotherPickFirstAndOkLast) {
  answerBoxes({kOk});
  startProjector(platform, kLinuxProjectorProfile, LocatedProjector{kStale, false}, kTarget);

  ASSERT_EQ(platform.alertsWithButtons.size(), 1U);
  const AlertRequest& box = platform.alertsWithButtons[0];
  EXPECT_EQ(box.messageText, kCannotOpen);
  // The line end of the error output is trimmed before it is shown.
  EXPECT_EQ(box.informativeText, "stale: wrong ELF class: ELFCLASS32");
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"Escolher outro…", "OK"}));
  EXPECT_EQ(box.defaultButton, kChooseAnother);
  EXPECT_EQ(box.cancelButton, kOk);
  // OK ends it; what was remembered stays, and no picker came up.
  EXPECT_TRUE(platform.openPanels.empty());
  EXPECT_EQ(remembered(), kStale);
  EXPECT_EQ(platform.calls.back(), "terminate");
  EXPECT_EQ(platform.count("terminate"), 1U);
}

TEST_F(Recovery, AnotherPickReplacesTheRememberedOneAndStartsOnTheSameTarget) {
  answerBoxes({kChooseAnother});
  pickerGives(1, {kOther});

  startProjector(platform, kLinuxProjectorProfile, LocatedProjector{kStale, false}, kTarget);

  EXPECT_EQ(startedPrograms(), (std::vector<std::string>{kStale, kOther}));
  // The second run gets the target as its sole argument, the same one the failed run was started
  // for.
  EXPECT_EQ(platform.processRuns[1].arguments, std::vector<std::string>{kTarget});
  EXPECT_EQ(remembered(), kOther);
  EXPECT_EQ(platform.alertsWithButtons.size(), 1U);
  EXPECT_TRUE(platform.alerts.empty());
  EXPECT_EQ(platform.calls.back(), "terminate");
  // Two runs still end in one terminate, issued after the second has been started.
  EXPECT_EQ(platform.count("terminate"), 1U);
}

TEST_F(Recovery, PickerCancelledEndsAndKeepsWhatWasRemembered) {
  answerBoxes({kChooseAnother});
  // The response carries a usable path, so the result 0 alone must stop it from being started or
  // stored.
  pickerGives(0, {kOther});

  startProjector(platform, kLinuxProjectorProfile, LocatedProjector{kStale, false}, kTarget);

  EXPECT_EQ(startedPrograms(), std::vector<std::string>{kStale});
  EXPECT_EQ(remembered(), kStale);
  EXPECT_TRUE(platform.alerts.empty());
  EXPECT_EQ(platform.calls.back(), "terminate");
}

TEST_F(Recovery, UnusablePickSaysNothingWasFound) {
  answerBoxes({kChooseAnother});
  // The path is the same one that is accepted elsewhere; its kind alone makes the pick unusable,
  // so it is neither run nor remembered.
  platform.fileKinds[kOther] = FileKind::directory;
  pickerGives(1, {kOther});

  startProjector(platform, kLinuxProjectorProfile, LocatedProjector{kStale, false}, kTarget);

  EXPECT_EQ(startedPrograms(), std::vector<std::string>{kStale});
  EXPECT_EQ(remembered(), kStale);
  // The not-found message comes in a box with buttons too. The script holds a single answer, so
  // this second box is answered with cancel and the flow ends.
  ASSERT_EQ(platform.alertsWithButtons.size(), 2U);
  EXPECT_EQ(platform.alertsWithButtons[1].messageText, kNotFound);
  EXPECT_EQ(platform.calls.back(), "terminate");
}

TEST_F(Recovery, APickThatFailsTooIsOfferedTheSameWayOut) {
  const std::string worse = "/home/u/Downloads/flashplayer32";
  addFile(platform, worse, x86_64Program());
  // Replaces the fixture's handler: kStale and worse now both fail, and kOther is the one program
  // that keeps running.
  platform.onRunProcess = [](const RecordingPlatform::ProcessRunCall& call) {
    return call.launchPath == kOther ? running() : failedWith(call.launchPath + " falhou\n");
  };
  answerBoxes({kChooseAnother, kChooseAnother});
  std::vector<std::string> picks = {worse, kOther};
  // Each panel uses up one pick, so a third panel would call front() on an empty vector. The list
  // is captured by reference and has to outlive startProjector. The path is copied before erase
  // destroys the element.
  platform.onOpenPanel = [&picks](const OpenPanelRequest&) {
    const std::string next = picks.front();
    picks.erase(picks.begin());
    return OpenPanelResponse{1, {next}};
  };

  startProjector(platform, kLinuxProjectorProfile, LocatedProjector{kStale, false}, kTarget);

  // kStale fails and the first box leads to worse; that fails and the second box leads to kOther,
  // which runs.
  EXPECT_EQ(startedPrograms(), (std::vector<std::string>{kStale, worse, kOther}));
  ASSERT_EQ(platform.alertsWithButtons.size(), 2U);
  EXPECT_EQ(platform.alertsWithButtons[1].informativeText, worse + " falhou");
  EXPECT_EQ(remembered(), kOther);
  EXPECT_EQ(platform.count("terminate"), 1U);
}

}  // namespace
}  // namespace velquarin
