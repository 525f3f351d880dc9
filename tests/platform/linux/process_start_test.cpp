// Starting a projector the Linux launcher's way, on real programs: what it gets, what it is spared,
// and what the watch of its first moments reports.
#include "platform/linux/process_start.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"

#ifndef VELQUARIN_RECORDING_PROJECTOR
#error "VELQUARIN_RECORDING_PROJECTOR must name the recording projector"
#endif

namespace velquarin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::velquarin::testing::readFile;
using ::velquarin::testing::ScratchFolder;

// Runs real programs through startAndWatchProcess and checks the ProcessRun that comes back: how
// the process ended, its status or signal, the tail of its output, or why it could not start. The
// recording projector writes down its arguments and surroundings in files named by two environment
// variables, and readFacts turns the second of these into a map. The other programs are small
// scripts written into the scratch folder, each built for one kind of end. Tests that use start()
// share one log path below that folder, so a second start in the same test meets the log of the
// first.
constexpr auto kLimit = 10s;
// A script needs the read bit as well as the execute bit, since its interpreter opens it as a
// file.
const fs::perms kRunnable = fs::perms::owner_all;

// The recording projector's NUL-ended "key value" facts.
std::map<std::string, std::string> readFacts(const fs::path& path) {
  std::map<std::string, std::string> facts;
  const std::string bytes = readFile(path);
  for (std::size_t at = 0; at < bytes.size();) {
    // For a last field without its NUL, find gives npos and substr cuts the huge length down to
    // what is left.
    const std::size_t end = bytes.find('\0', at);
    const std::string field = bytes.substr(at, end - at);
    const std::size_t space = field.find(' ');
    // "pid 123" becomes facts["pid"] = "123". A field without a space ends up as both key and
    // value, because npos + 1 wraps round to 0.
    if (!field.starts_with("env ")) facts[field.substr(0, space)] = field.substr(space + 1);
    // Of the environment only the test's own variables are kept, with the whole assignment as the
    // key: "env VELQUARIN_TEST_GIVEN=1" is stored under "VELQUARIN_TEST_GIVEN=1". A lookup
    // therefore checks name and value together.
    if (field.starts_with("env VELQUARIN_TEST_")) facts[field.substr(4)] = "set";
    at = end == std::string::npos ? bytes.size() : end + 1;
  }
  return facts;
}

class ProcessStart : public ::testing::Test {
 protected:
  // No test here makes the state/velquarin folders, so a log that can be read back also shows that
  // the start created them.
  std::string log() const { return (scratch / "state/velquarin/projector.log").string(); }

  ProcessRun start(const fs::path& program, const std::vector<std::string>& arguments = {},
                   std::chrono::milliseconds limit = kLimit) const {
    // No environment is passed here, so a program started this way sees the test's own, including
    // what setenv put there before.
    return startAndWatchProcess(program.string(), arguments, limit, log());
  }
  void expectStartedApart(std::map<std::string, std::string> fields, int stray) const;

  ScratchFolder scratch;
};

TEST_F(ProcessStart, ProjectorGetsItsArgumentsAndNothingElseOfTheLauncher) {
  // An address with a space and bytes beyond ASCII, an empty argument, and text a shell would
  // expand: splitting, dropping or expanding any of it would change the record.
  const std::vector<std::string> arguments = {
      "https://www.sorvanta.com.br/spacemap/preloader.swf?a=1&b=%41 c=ç ✓", "", "$HOME * ; `true`"};
  const fs::path record = scratch / "record";
  const fs::path facts = scratch / "facts";
  ASSERT_EQ(setenv("VELQUARIN_PROJECTOR_RECORD", record.c_str(), 1), 0);
  ASSERT_EQ(setenv("VELQUARIN_PROJECTOR_FACTS", facts.c_str(), 1), 0);
  ASSERT_EQ(setenv("VELQUARIN_TEST_PASSED_ON", "1", 1), 0);
  // What a launcher may have been handed by its own starter: a descriptor without close-on-exec,
  // an ignored and a blocked signal.
  const int stray = open("/dev/null", O_RDONLY);
  // Had it landed on 0, 1 or 2, the projector's own standard streams would take its place and the
  // open-files check would prove nothing.
  ASSERT_GE(stray, 3);
  (void)signal(SIGUSR1, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  // Ignored signals and the blocked mask both survive exec, so the projector is free of them only
  // if the start resets them.
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &blocked, nullptr), 0);

  const ProcessRun run = start(VELQUARIN_RECORDING_PROJECTOR, arguments);
  // It stays open until the run is over, so that it was there to be inherited.
  close(stray);

  EXPECT_EQ(run.end, ProcessRun::End::exited);
  EXPECT_EQ(run.status, 0U);
  // The record is the argument count and then the arguments, each ended by a NUL. Here it begins
  // with "3", and the empty second argument shows as a NUL alone.
  std::string expected = std::to_string(arguments.size()) + '\0';
  for (const std::string& argument : arguments) expected += argument + '\0';
  EXPECT_EQ(readFile(record), expected) << "every argument as it was, no shell between";
  expectStartedApart(readFacts(facts), stray);
}

// A session of its own, the log for its output, and nothing else of the launcher's.
void ProcessStart::expectStartedApart(std::map<std::string, std::string> fields, int stray) const {
  // The map is taken by value because operator[] may insert. A fact the projector did not write
  // reads as an empty string and fails its comparison.
  EXPECT_EQ(fields["program"], VELQUARIN_RECORDING_PROJECTOR);
  EXPECT_EQ(fields["session-leader"], "1");
  EXPECT_EQ(fields["stdin"], "/dev/null");
  EXPECT_EQ(fields["stdout"], log());
  EXPECT_EQ(fields["stderr"], log());
  EXPECT_EQ(fields["open-files"], "0 1 2") << "the stray descriptor was " << stray;
  // Sixteen hex digits hold 64 signal bits. The ignored SIGUSR1, or the blocked SIGUSR2 in the
  // next check, would leave one of them set.
  EXPECT_EQ(fields["ignored-signals"], "0000000000000000");
  EXPECT_EQ(fields["blocked-signals"], "0000000000000000");
  EXPECT_EQ(fields["VELQUARIN_TEST_PASSED_ON=1"], "set") << "the launcher's environment";
}

TEST_F(ProcessStart, ProjectorGetsTheEnvironmentGivenAndItsStarterLearnsItsProcessAtOnce) {
  const fs::path record = scratch / "record";
  const fs::path facts = scratch / "facts";
  ASSERT_EQ(setenv("VELQUARIN_TEST_OF_THE_LAUNCHER", "1", 1), 0);
  pid_t told = 0;
  // It starts as true so that the test also fails when the callback is never called.
  bool endedBeforeTold = true;
  // The record and facts paths travel in the given list instead of through setenv, so the facts
  // can only arrive if that list is really used.
  const ProcessRun run = startAndWatchProcess(
      VELQUARIN_RECORDING_PROJECTOR, {"x"}, kLimit, log(), "~/log",
      {"VELQUARIN_PROJECTOR_RECORD=" + record.string(),
       "VELQUARIN_PROJECTOR_FACTS=" + facts.string(), "VELQUARIN_TEST_GIVEN=1"},
      [&](pid_t pid) {
        told = pid;
        // Not reaped yet: the process is still there to be moved elsewhere.
        endedBeforeTold = kill(pid, 0) != 0;
      });
  EXPECT_EQ(run.end, ProcessRun::End::exited);
  EXPECT_FALSE(endedBeforeTold);
  std::map<std::string, std::string> fields = readFacts(facts);
  // The number handed to the callback must be the projector itself, not a helper process between
  // it and the launcher.
  EXPECT_EQ(fields["pid"], std::to_string(told));
  EXPECT_EQ(fields["VELQUARIN_TEST_GIVEN=1"], "set");
  EXPECT_EQ(fields.count("VELQUARIN_TEST_OF_THE_LAUNCHER=1"), 0U)
      << "the launcher's own environment";
  // The variable would otherwise stay set for later tests in the same process.
  ASSERT_EQ(unsetenv("VELQUARIN_TEST_OF_THE_LAUNCHER"), 0);
}

TEST_F(ProcessStart, FailedStartNamesTheProgramAndTheSystemsReason) {
  const fs::path plain = scratch.file("not-executable", "#!/bin/sh\n");
  // Executable, but no program: a shell would run it as a script, exec refuses it.
  const fs::path script =
      scratch.file("no-interpreter-line", "touch " + (scratch / "ran").string() + "\n", kRunnable);
  const fs::path folder = scratch / "a folder";
  fs::create_directories(folder);
  const std::pair<fs::path, std::string> cases[] = {
      {scratch / "gone", "No such file or directory"},
      {plain, "Permission denied"},
      {folder, "Permission denied"},
      {script, "Exec format error"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    const ProcessRun run = start(path);
    EXPECT_EQ(run.end, ProcessRun::End::launchFailed);
    // The message is the path as given, a colon and the system's text for the error.
    EXPECT_EQ(run.launchError, path.string() + ": " + reason);
  }
  // The C library's execvp hands a file refused with "Exec format error" to a shell. The script
  // would then have made this file.
  EXPECT_FALSE(fs::exists(scratch / "ran"));
}

TEST_F(ProcessStart, EarlyEndGivesItsStatusOrSignalAndTheEndOfItsLog) {
  const fs::path failing = scratch.file(
      "failing", "#!/bin/sh\necho out\necho 'error while loading shared libraries' >&2\nexit 3\n",
      kRunnable);
  ProcessRun run = start(failing);
  EXPECT_EQ(run.end, ProcessRun::End::exited);
  EXPECT_EQ(run.status, 3U);
  // Despite its name the field holds standard output too: both streams go to the one log, in the
  // order they were written.
  EXPECT_EQ(run.standardError, "out\nerror while loading shared libraries\n");
  EXPECT_EQ(readFile(log()), run.standardError);
  EXPECT_EQ(fs::status(log()).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // $$ is the shell's own process number, so the signal ends the very process being watched.
  const fs::path crashing = scratch.file("crashing", "#!/bin/sh\nkill -SEGV $$\n", kRunnable);
  run = start(crashing);
  EXPECT_EQ(run.end, ProcessRun::End::signalled);
  // For a signalled end the status field carries the signal's number, not an exit code.
  EXPECT_EQ(run.status, static_cast<unsigned>(SIGSEGV));
  EXPECT_EQ(run.standardError, "");

  // A flood costs no more than the tail the box may show.
  const fs::path chatty = scratch.file(
      "chatty", "#!/bin/sh\nhead -c 100000 /dev/zero | tr '\\0' x\necho\necho last\nexit 1\n",
      kRunnable);
  run = start(chatty);
  EXPECT_EQ(run.status, 1U);
  // The script writes 100006 bytes, of which the tail keeps only the last part: "\nlast\n" takes
  // six bytes and x fills the rest.
  EXPECT_EQ(run.standardError.size(), kProcessErrorTailBytes);
  EXPECT_TRUE(run.standardError.ends_with("xx\nlast\n"));
}

TEST_F(ProcessStart, EachStartWritesANewLogInPlaceOfTheLast) {
  const fs::path first = scratch.file("first", "#!/bin/sh\necho first start\n", kRunnable);
  const fs::path second = scratch.file("second", "#!/bin/sh\necho second\n", kRunnable);
  (void)start(first);
  EXPECT_EQ(readFile(log()), "first start\n");
  EXPECT_EQ(start(second).standardError, "second\n");
  // The second text is shorter than the first, so writing over the old file without emptying it
  // would leave the end of "first start" behind.
  EXPECT_EQ(readFile(log()), "second\n");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(log()).parent_path())) {
    files.push_back(entry);
  }
  // The log must be alone in its folder: no older log under another name and no temporary file.
  EXPECT_EQ(files, std::vector<fs::path>{log()});
}

// A full or read-only home: the projector still starts, and its last words still reach the box,
// which then names no log.
TEST_F(ProcessStart, WithoutAPlaceForTheLogTheOutputStillComesBack) {
  // A plain file where a folder is needed stops root as well, which missing permissions would not
  // do.
  const fs::path blocker = scratch.file("not-a-folder", "");
  const fs::path program =
      scratch.file("program", "#!/bin/sh\necho kept in memory >&2\nexit 4\n", kRunnable);
  for (const std::string& nowhere :
       {(blocker / "velquarin/projector.log").string(), std::string()}) {
    SCOPED_TRACE(nowhere);
    const ProcessRun run = startAndWatchProcess(program.string(), {}, kLimit, nowhere, "~/log");
    EXPECT_EQ(run.end, ProcessRun::End::exited);
    EXPECT_EQ(run.status, 4U);
    EXPECT_EQ(run.standardError, "kept in memory\n");
    // The name "~/log" was passed in, yet it must not come back when no log was written.
    EXPECT_EQ(run.outputLog, "");
  }
  const ProcessRun logged =
      startAndWatchProcess(program.string(), {}, kLimit, (scratch / "log").string(), "~/log");
  // The counterpart with a usable place: what comes back is the name meant for display, not the
  // real path.
  EXPECT_EQ(logged.outputLog, "~/log");

  // The projector keeps the file in memory the whole game long: a flood of output fills a fixed
  // size, and what comes after it is not kept.
  const fs::path chatty = scratch.file(
      "chatty", "#!/bin/sh\nhead -c 1000000 /dev/zero | tr '\\0' x\necho past >&2\nexit 5\n",
      kRunnable);
  const ProcessRun flooded = startAndWatchProcess(chatty.string(), {}, kLimit, "", "~/log");
  EXPECT_EQ(flooded.status, 5U);
  // With a larger bound the tail would end in "past\n". Only x in it shows that the file was full
  // before that line came.
  EXPECT_EQ(flooded.standardError, std::string(kProcessErrorTailBytes, 'x'))
      << "the memory file ends at its bound, not after the megabyte written";
}

TEST_F(ProcessStart, AStartThatFailsSaysWhyInTermsTheSharedCodeWords) {
  using Problem = ProcessRun::StartProblem;
  const fs::path log = scratch / "log";
  // The script exists but its interpreter does not. Exec reports the same "no such file" error as
  // for a missing program, so the two must be told apart by more than the error number.
  const fs::path noLoader = scratch.file("no-loader", "#!/nonexistent/interpreter\n", kRunnable);
  const fs::path notRunnable = scratch.file("not-runnable", "#!/bin/sh\n");
  // The literal is split because a hex escape takes every hex digit that follows, and the E of ELF
  // is one.
  const fs::path garbage = scratch.file("garbage",
                                        "\x7f"
                                        "ELF garbage",
                                        kRunnable);
  struct Case {
    fs::path program;
    Problem expected;
  };
  const Case cases[] = {
      {scratch / "gone", Problem::programMissing},
      {noLoader, Problem::interpreterMissing},
      {garbage, Problem::notAProgram},
  };
  for (const Case& c : cases) {
    const ProcessRun run = startAndWatchProcess(c.program.string(), {}, kLimit, log.string());
    EXPECT_EQ(run.end, ProcessRun::End::launchFailed) << c.program;
    EXPECT_EQ(run.startProblem, c.expected) << c.program;
  }
  // Root may run a file without execute bits when any bit is set; this one has none.
  EXPECT_EQ(startProblemOf(EACCES, notRunnable.string()), Problem::accessDenied);
  // The error number is passed in directly, since a real one would need the file held open for
  // writing at the moment of the start.
  EXPECT_EQ(startProblemOf(ETXTBSY, notRunnable.string()), Problem::fileBusy);
}

TEST_F(ProcessStart, ProjectorStillRunningAtTheLimitRunsOn) {
  const fs::path pidFile = scratch / "pid";
  // The number is written under another name and then moved, so the file is complete once it
  // exists. The exec keeps the process number, so the one recorded is that of the sleep.
  const fs::path lasting =
      scratch.file("lasting",
                   "#!/bin/sh\necho $$ >" + pidFile.string() + ".new\nmv " + pidFile.string() +
                       ".new " + pidFile.string() + "\nexec sleep 30\n",
                   kRunnable);
  const ProcessRun run = start(lasting, {}, 300ms);
  EXPECT_EQ(run.end, ProcessRun::End::stillRunning);
  // The watch may end before the script has written its number, so this waits up to 100 times 50
  // ms, five seconds in all.
  for (int i = 0; i < 100 && !fs::exists(pidFile); ++i) std::this_thread::sleep_for(50ms);
  const pid_t pid = static_cast<pid_t>(std::stol(readFile(pidFile)));
  EXPECT_EQ(kill(pid, 0), 0) << "it was stopped";
  // A process whose session number equals its own number leads that session.
  EXPECT_EQ(getsid(pid), pid) << "not in a session of its own";
  (void)kill(pid, SIGKILL);
}

}  // namespace
}  // namespace velquarin
