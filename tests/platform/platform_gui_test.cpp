// GUI tests of the AppKit platform layer on GNUstep. Each test runs inside its own
// tests/support/gnustep-sandbox (private X display, defaults and temporary files); it starts the
// probe application (platform_probe.mm), reads its "tag value" lines, and drives its panels with
// synthetic key presses through xdotool.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform_services.hpp"
#include "probe_text.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velquarin::probe::escape;
using Clock = std::chrono::steady_clock;

// Long enough for a cold start on a loaded machine; only a hang ever reaches it.
constexpr auto kProbeLimit = 30s;

const std::string kFlashMessage = "Flash Player não encontrado";
const std::string kFlashInformative =
    "Instale ou localize o Adobe Flash Player Projector e tente abrir o jogo novamente.";
const std::string kPickerTitle = "Selecione seu Flash Player Projector";
const std::string kPickerMessage =
    "O Sorvanta não distribui o Flash. Selecione a cópia do Projector que você já possui.";

fs::path sandboxDir() {
  const char* dir = std::getenv("GNUSTEP_SANDBOX");
  return dir == nullptr ? fs::path() : fs::path(dir);
}

struct Line {
  std::string tag;
  std::string value;  // escaped, as printed
};

// One run of the probe with its stdout on a pipe. Killed on destruction if still running.
class Probe {
 public:
  explicit Probe(const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnvironment = {}) {
    std::vector<std::string> argv{VELQUARIN_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    // An extra entry replaces an inherited one of the same name.
    const auto overridden = [&extraEnvironment](const std::string& entry) {
      const std::string name = entry.substr(0, entry.find('=') + 1);
      return std::ranges::any_of(
          extraEnvironment, [&name](const std::string& extra) { return extra.starts_with(name); });
    };
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!overridden(*entry)) env.emplace_back(*entry);
    }
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    pid_ = spawn(argv, env, &out_);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  ~Probe() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // Reads until a line with this tag arrives; its value, or nothing at the time limit or end.
  std::optional<std::string> waitFor(const std::string& tag) {
    const auto deadline = Clock::now() + kProbeLimit;
    for (std::size_t seen = 0;;) {
      for (; seen < lines_.size(); ++seen) {
        if (lines_[seen].tag == tag) return lines_[seen].value;
      }
      if (!readMore(deadline)) return std::nullopt;
    }
  }

  // Reads to the end and reaps the probe. False if it had to be killed at the time limit.
  bool finish() {
    const auto deadline = Clock::now() + kProbeLimit;
    while (readMore(deadline)) {
    }
    if (pid_ <= 0) return true;
    for (;;) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        status_ = status;
        pid_ = -1;
        return true;
      }
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  bool exitedWith(int code) const { return WIFEXITED(status_) && WEXITSTATUS(status_) == code; }
  bool killedBy(int signal) const { return WIFSIGNALED(status_) && WTERMSIG(status_) == signal; }
  int rawStatus() const { return status_; }
  pid_t pid() const { return pid_; }

  std::vector<std::string> values(const std::string& tag) const {
    std::vector<std::string> found;
    for (const Line& line : lines_) {
      if (line.tag == tag) found.push_back(line.value);
    }
    return found;
  }
  std::string output() const {
    std::string all;
    for (const Line& line : lines_) all += line.tag + " " + line.value + "\n";
    return all;
  }

  // Runs a helper program to its end; its exit status (-1 unless it exited).
  static int run(const std::vector<std::string>& argv) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    const pid_t pid = spawn(argv, env, nullptr);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     int* stdoutRead) {
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutRead != nullptr) {
      if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (stdoutRead != nullptr) {
      close(pipeFds[1]);
      *stdoutRead = pipeFds[0];
    }
    return pid;
  }

  bool readMore(Clock::time_point deadline) {
    if (out_ < 0) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) return false;
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(out_, buffer, sizeof buffer);
    if (got <= 0) {
      close(out_);
      out_ = -1;
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      const std::size_t space = line.find(' ');
      lines_.push_back(space == std::string::npos
                           ? Line{line, ""}
                           : Line{line.substr(0, space), line.substr(space + 1)});
    }
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  std::string pending_;
  std::vector<Line> lines_;
};

void pressKeys(const std::string& keys) {
  ASSERT_EQ(Probe::run({VELQUARIN_XDOTOOL, "key", keys}), 0) << "xdotool key " << keys;
}

void typeText(const std::string& text) {
  ASSERT_EQ(Probe::run({VELQUARIN_XDOTOOL, "type", "--delay", "30", text}), 0);
}

std::vector<std::string> escapedAll(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) out.push_back(escape(text));
  return out;
}

bool contains(const std::vector<std::string>& values, const std::string& value) {
  return std::ranges::find(values, value) != values.end();
}

class PlatformGui : public testing::Test {
 protected:
  void SetUp() override {
    // Without the sandbox these tests would use the real user's defaults and display.
    ASSERT_FALSE(sandboxDir().empty()) << "run the tests under tests/support/gnustep-sandbox";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  }

  static fs::path scratch(const std::string& name) {
    const fs::path dir = sandboxDir() / "scratch";
    fs::create_directories(dir);
    return dir / name;
  }

  // The probe's defaults file inside the sandbox, and where GNUstep would keep it for the real
  // user (it takes the home directory from the password database, not from $HOME).
  static fs::path sandboxDefaults() {
    return sandboxDir() / "home/GNUstep/Defaults/PlatformProbe.plist";
  }
  static fs::path realUserDefaults() {
    const passwd* user = getpwuid(getuid());
    return fs::path(user != nullptr ? user->pw_dir : "/nonexistent") /
           "GNUstep/Defaults/PlatformProbe.plist";
  }
};

// --- user defaults ---------------------------------------------------------------------------

class DefaultsEnd : public PlatformGui, public testing::WithParamInterface<const char*> {};

TEST_P(DefaultsEnd, WrittenValueIsReadBackInTheSameAndInTheNextProcess) {
  const std::string key = "FlashProjectorPath";
  const std::string value = "/Users/joão/Meus Aplicativos/Flash Player.app";
  {
    Probe writer({"defaults-set", key, value, GetParam()});
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(writer.values("value"), escapedAll({value})) << writer.output();
    if (std::string(GetParam()) == "kill") {
      EXPECT_TRUE(writer.killedBy(SIGKILL));
    } else {
      EXPECT_TRUE(writer.exitedWith(0)) << writer.rawStatus();
    }
  }
  Probe reader({"defaults-get", key});
  ASSERT_TRUE(reader.finish());
  EXPECT_EQ(reader.values("value"), escapedAll({value})) << reader.output();
}

// "kill": the process dies right after the write, before GNUstep's own save on terminate.
INSTANTIATE_TEST_SUITE_P(EndedBy, DefaultsEnd, testing::Values("terminate", "kill"));

TEST_F(PlatformGui, MissingDefaultsKeyGivesNothing) {
  Probe writer({"defaults-set", "SomethingElse", "x", "terminate"});
  ASSERT_TRUE(writer.finish());
  Probe reader({"defaults-get", "FlashProjectorPath"});
  ASSERT_TRUE(reader.finish());
  EXPECT_TRUE(reader.values("value").empty()) << reader.output();
  EXPECT_EQ(reader.values("missing"), escapedAll({"FlashProjectorPath"}));
}

TEST_F(PlatformGui, DefaultsLiveInTheSandboxOnly) {
  const bool realExistedBefore = fs::exists(realUserDefaults());
  Probe writer({"defaults-set", "FlashProjectorPath", "/sandboxed", "terminate"});
  ASSERT_TRUE(writer.finish());
  ASSERT_TRUE(fs::exists(sandboxDefaults())) << sandboxDefaults();
  std::ifstream file(sandboxDefaults());
  const std::string stored((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  EXPECT_NE(stored.find("/sandboxed"), std::string::npos) << stored;
  if (!realExistedBefore) EXPECT_FALSE(fs::exists(realUserDefaults())) << realUserDefaults();

  // With the sandbox's file gone the value is gone: nothing else is read.
  fs::remove(sandboxDefaults());
  Probe reader({"defaults-get", "FlashProjectorPath"});
  ASSERT_TRUE(reader.finish());
  EXPECT_EQ(reader.values("missing").size(), 1U) << reader.output();
}

// The settings AppKit itself reads, registered before the application object exists: a command-
// line link is no document to open, and an exception on the main thread ends the launcher.
TEST_F(PlatformGui, RegistersAppKitSettingsAtStart) {
  Probe probe({"defaults-bool", "NSApplicationCrashOnExceptions", "NSTreatUnknownArgumentsAsOpen",
               "NotRegistered"});
  ASSERT_TRUE(probe.finish());
  EXPECT_EQ(probe.values("bool"),
            escapedAll({"NSApplicationCrashOnExceptions 1 1", "NSTreatUnknownArgumentsAsOpen 1 0",
                        "NotRegistered 0 0"}))
      << probe.output();
}

// --- bundle, files, arguments ------------------------------------------------------------------

TEST_F(PlatformGui, BundlePathIsTheApplicationBundle) {
  Probe probe({"bundle"});
  ASSERT_TRUE(probe.finish());
  const std::vector<std::string> paths = probe.values("bundle");
  ASSERT_EQ(paths.size(), 1U) << probe.output();
  EXPECT_EQ(fs::weakly_canonical(paths[0]), fs::weakly_canonical(VELQUARIN_PROBE_BUNDLE));
}

TEST_F(PlatformGui, FileExistsForFilesAndDirectoriesOnly) {
  const fs::path file = scratch("Flash Player ç.app");  // a plain file with a bundle's name
  std::ofstream(file) << "x";
  const fs::path directory = scratch("player/Flash Player.app");
  fs::create_directories(directory);
  const std::vector<std::pair<std::string, bool>> cases = {
      {file.string(), true},
      {directory.string(), true},
      {directory.string() + "/", true},
      {scratch("missing.app").string(), false},
      {(directory / "missing").string(), false},
      {"", false},
  };
  std::vector<std::string> args{"exists"};
  args.reserve(cases.size() + 1);
  for (const auto& [path, exists] : cases) args.push_back(path);
  Probe probe(args);
  ASSERT_TRUE(probe.finish());
  std::vector<std::string> expected;
  expected.reserve(cases.size());
  for (const auto& [path, exists] : cases) {
    expected.push_back(escape((exists ? "1 " : "0 ") + path));
  }
  EXPECT_EQ(probe.values("exists"), expected);
}

TEST_F(PlatformGui, ProcessArgumentsArriveVerbatim) {
  const std::vector<std::string> given = {
      "arguments",
      std::string("velquarin-local://launch?target=https%3A%2F%2Fwww.sorvanta.com.br%2Fspacemap") +
          "%2Fpreloader.swf%3Fa%3D1%26b%3D%2541",
      "with spaces & ampersand = equals %41",
      "não-ASCII ✓ 日本",
      "",
      "-n",
  };
  Probe probe(given);
  ASSERT_TRUE(probe.finish());
  std::vector<std::string> expected{VELQUARIN_PROBE};
  expected.insert(expected.end(), given.begin(), given.end());
  EXPECT_EQ(probe.values("arg"), escapedAll(expected));
}

// --- events ------------------------------------------------------------------------------------

TEST_F(PlatformGui, ArgumentsAreNeverOpenedAsFiles) {
  // A link and the path of an existing file: GNUstep offers both to the delegate as files.
  const fs::path file = scratch("document.txt");
  std::ofstream(file) << "x";
  Probe probe({"idle", "velquarin-local://launch?target=https%3A%2F%2Fx", file.string()});
  ASSERT_TRUE(probe.finish()) << "a panel kept the probe waiting: " << probe.output();
  EXPECT_TRUE(probe.exitedWith(0));
  EXPECT_EQ(probe.values("launched").size(), 1U);
  EXPECT_EQ(probe.values("visible-windows"), std::vector<std::string>{"0"}) << probe.output();
  EXPECT_EQ(probe.values("modal-class"), std::vector<std::string>{"none"});
  EXPECT_TRUE(probe.values("open-urls").empty());
}

TEST_F(PlatformGui, OpenedUrlsReachTheDelegateWholeAndInOrder) {
  // GNUstep never sends this event, so the probe hands it to the layer's delegate itself. (Its
  // NSURL also refuses "scheme://host?query" without a path, hence the "/" in the first URL.)
  const std::vector<std::string> urls = {
      "velquarin-local://launch/?target=https%3A%2F%2Fwww.sorvanta.com.br%2Fa%3Fb%3D%2541",
      "https://www.sorvanta.com.br/b?c=1&d=%41",
  };
  std::vector<std::string> args{"open-urls"};
  args.insert(args.end(), urls.begin(), urls.end());
  Probe probe(args);
  ASSERT_TRUE(probe.finish());
  EXPECT_EQ(probe.values("open-urls"), std::vector<std::string>{"2"}) << probe.output();
  EXPECT_EQ(probe.values("url"), escapedAll(urls));
}

// --- alert -----------------------------------------------------------------------------------

TEST_F(PlatformGui, AlertShowsBothTextsAndReturnDismissesIt) {
  Probe probe({"alert", kFlashMessage, kFlashInformative});
  ASSERT_TRUE(probe.waitFor("modal-end")) << probe.output();
  ASSERT_EQ(probe.values("modal-class"), std::vector<std::string>{"GSAlertPanel"});
  const std::vector<std::string> texts = probe.values("modal-text");
  EXPECT_TRUE(contains(texts, escape(kFlashMessage))) << probe.output();
  EXPECT_TRUE(contains(texts, escape(kFlashInformative))) << probe.output();
  EXPECT_TRUE(probe.values("alert-returned").empty());

  pressKeys("Return");
  EXPECT_TRUE(probe.waitFor("alert-returned").has_value()) << probe.output();
  ASSERT_TRUE(probe.finish());
  EXPECT_TRUE(probe.exitedWith(0));
}

// --- open panel ------------------------------------------------------------------------------

struct PanelCase {
  const char* name;
  std::string title;
  std::string message;
  std::string flags;  // f: files, d: directories, m: several
  std::string types;  // comma-separated, "-" for none
};

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

class PanelSettings : public PlatformGui, public testing::WithParamInterface<PanelCase> {};

TEST_P(PanelSettings, AreAppliedAndEscapeCancels) {
  const PanelCase& c = GetParam();
  Probe probe({"picker", c.title, c.message, c.flags, c.types});
  ASSERT_TRUE(probe.waitFor("modal-end")) << probe.output();
  ASSERT_EQ(probe.values("modal-class"), std::vector<std::string>{"NSOpenPanel"});
  EXPECT_EQ(probe.values("modal-title"), escapedAll({c.title}));
  EXPECT_EQ(probe.values("panel-files"),
            std::vector<std::string>{c.flags.find('f') != std::string::npos ? "1" : "0"});
  EXPECT_EQ(probe.values("panel-directories"),
            std::vector<std::string>{c.flags.find('d') != std::string::npos ? "1" : "0"});
  EXPECT_EQ(probe.values("panel-multiple"),
            std::vector<std::string>{c.flags.find('m') != std::string::npos ? "1" : "0"});
  EXPECT_EQ(probe.values("panel-types"), std::vector<std::string>{c.types == "-" ? "" : c.types});
  // GNUstep draws no message of its own; the layer shows it in the accessory view.
  EXPECT_EQ(probe.values("panel-accessory-text"),
            c.message.empty() ? std::vector<std::string>{} : escapedAll({c.message}));
  // The window system sees the title too.
  EXPECT_EQ(Probe::run({VELQUARIN_XDOTOOL, "search", "--name", "^" + c.title + "$"}), 0);

  pressKeys("Escape");
  EXPECT_NE(probe.waitFor("result"), "1") << probe.output();
  ASSERT_TRUE(probe.finish());
  EXPECT_TRUE(probe.exitedWith(0));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PanelSettings,
    testing::Values(PanelCase{"ProjectorPicker", kPickerTitle, kPickerMessage, "fd", "app"},
                    PanelCase{"DirectoriesOnly", "Pastas", "", "dm", "txt,md"}),
    [](const testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

TEST_F(PlatformGui, PanelConfirmsATypedPathWithReturn) {
  const fs::path projector = scratch("Flash Player.app");
  fs::create_directories(projector);
  fs::create_directories(scratch("Flash"));  // a name that is a prefix of the one typed
  Probe probe({"picker", kPickerTitle, kPickerMessage, "fd", "app"});
  ASSERT_TRUE(probe.waitFor("modal-end")) << probe.output();
  // A new GNUstep panel starts at "/" and takes a typed path one name at a time: Return opens a
  // folder, and confirms an application bundle.
  for (const fs::path& name : projector.relative_path()) {
    typeText(name.string());
    pressKeys("Return");
  }
  EXPECT_EQ(probe.waitFor("result"), "1") << probe.output();
  ASSERT_TRUE(probe.finish());
  EXPECT_EQ(probe.values("path"), escapedAll({projector.string()}));
}

// --- processes -------------------------------------------------------------------------------

// --- a process waited for ---------------------------------------------------------------------

// What the probe's run-process scenario reported, escaped as printed.
struct WaitedRun {
  std::string end;
  std::string status;
  std::string launchError;
  std::string standardError;
  long waitedMs = -1;
  std::string output;  // every line, in order
};

class WaitedProcess : public PlatformGui {
 protected:
  static constexpr long kLimitMs = 20000;  // far above any wait that ends with the program

  static fs::path writeTool(const std::string& name, const std::string& script) {
    fs::path path = scratch(name);
    std::ofstream(path) << "#!/bin/sh\n" << script;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    return path;
  }

  // Waits for the file to appear, up to the probe's own limit.
  static bool appears(const fs::path& path) {
    const auto deadline = Clock::now() + kProbeLimit;
    while (!fs::exists(path) && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
    return fs::exists(path);
  }

  // Waits for the process whose id the file holds to end, up to the probe's own limit, and ends
  // it there: it is no child of ours (the probe started its parent), so a test that let it run
  // would leave it behind. False if it had to be ended, or left no id.
  static bool endsByItself(const fs::path& pidFile) {
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    if (pid <= 0) return false;
    const auto gone = [pid] {
      // Ended and only waiting for its parent to collect it counts as gone.
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) return true;
      const std::size_t close = line.rfind(')');
      return close == std::string::npos || line.compare(close, 3, ") Z") == 0;
    };
    const auto deadline = Clock::now() + kProbeLimit;
    while (!gone()) {
      if (Clock::now() > deadline) {
        kill(pid, SIGKILL);
        return false;
      }
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  // run-process LIMIT_MS TOUCH PATH ARGS... through the probe, which must then end by itself.
  static WaitedRun runProcess(long limitMs, const std::string& touch, const fs::path& program,
                              const std::vector<std::string>& arguments = {},
                              const std::vector<std::string>& environment = {}) {
    std::vector<std::string> args{"run-process", std::to_string(limitMs), touch, program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    Probe probe(args, environment);
    WaitedRun run;
    EXPECT_TRUE(probe.finish()) << probe.output();
    EXPECT_TRUE(probe.exitedWith(0)) << probe.output();
    const auto one = [&probe](const std::string& tag) {
      const std::vector<std::string> values = probe.values(tag);
      EXPECT_EQ(values.size(), 1U) << tag << " in\n" << probe.output();
      return values.empty() ? std::string() : values[0];
    };
    run.end = one("run-end");
    run.status = one("run-status");
    run.launchError = one("run-error");
    run.standardError = one("run-stderr");
    const std::string waited = one("run-ms");
    if (!waited.empty()) run.waitedMs = std::stol(waited);
    run.output = probe.output();
    return run;
  }

  // Runs the recorder with these arguments and gives back the ones it recorded, escaped.
  static std::vector<std::string> recordedArguments(const std::vector<std::string>& arguments) {
    const fs::path record = scratch("record");
    const WaitedRun run = runProcess(kLimitMs, "-", VELQUARIN_RECORDER, arguments,
                                     {"VELQUARIN_RECORD=" + record.string()});
    EXPECT_EQ(run.end, "exited") << run.output;
    EXPECT_EQ(run.status, "0");
    // The recorder wrote its record before it ended, so it is there now.
    std::ifstream in(record);
    EXPECT_TRUE(in) << "the program left no record";
    std::vector<std::string> recorded;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("arg ", 0) == 0) recorded.push_back(line.substr(4));
    }
    return recorded;
  }
};

struct ProcessEndCase {
  const char* name;
  std::string script;
  std::string end;
  std::string status;
  std::string standardError;
};

void PrintTo(const ProcessEndCase& c, std::ostream* out) { *out << c.name; }

class ProcessEnd : public WaitedProcess, public testing::WithParamInterface<ProcessEndCase> {};

TEST_P(ProcessEnd, GivesTheStatusAndStandardErrorButNotTheOutput) {
  const ProcessEndCase& c = GetParam();
  const WaitedRun run = runProcess(kLimitMs, "-", writeTool("tool", c.script));
  EXPECT_EQ(run.end, c.end) << run.output;
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.standardError, escape(c.standardError));
  EXPECT_EQ(run.launchError, "");
  // Standard output goes nowhere, in particular not into the probe's own.
  EXPECT_EQ(run.output.find("to-stdout"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ProcessEnd,
    testing::Values(
        ProcessEndCase{"ExitWithAnError",
                       "echo to-stdout\n"
                       "printf 'first\\nLSOpenURLsWithRole() failed with error -10810\\n\\n' >&2\n"
                       "exit 3\n",
                       "exited", "3", "first\nLSOpenURLsWithRole() failed with error -10810\n\n"},
        ProcessEndCase{"ExitZeroSilently", "echo to-stdout\n", "exited", "0", ""},
        ProcessEndCase{"Signal", "printf 'ending' >&2\nkill -KILL $$\n", "signalled", "9",
                       "ending"}),
    [](const testing::TestParamInfo<ProcessEndCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(WaitedProcess, FloodOfStandardErrorNeitherBlocksItNorIsKeptWhole) {
  // Far more than a pipe holds: a program that nobody reads from would stop at the first 64 KiB.
  const std::string unit = "0123456789abcdef\n";
  const std::size_t flood = 4'000'000;
  const fs::path tool =
      writeTool("flood", "yes 0123456789abcdef | head -c " + std::to_string(flood) +
                             " >&2\nprintf 'the last line\\n' >&2\nexit 4\n");
  const WaitedRun run = runProcess(kLimitMs, "-", tool);
  EXPECT_EQ(run.end, "exited") << run.output.substr(0, 2000);
  EXPECT_EQ(run.status, "4");

  std::string written;
  while (written.size() < flood) written += unit;
  written.resize(flood);
  written += "the last line\n";
  EXPECT_EQ(run.standardError,
            escape(written.substr(written.size() - velquarin::kProcessErrorTailBytes)));
}

TEST_F(WaitedProcess, EndsWithTheProgramWhileAChildStillHoldsItsStandardError) {
  // The child inherits the pipe and keeps it open until the test lets it go, after the probe.
  const fs::path release = scratch("release-child");
  const fs::path childId = scratch("child-id");
  const fs::path tool = writeTool("parent",
                                  "(until [ -e \"$1\" ]; do sleep 0.05; done) &\n"
                                  "echo $! > \"$2\"\nprintf 'child started\\n' >&2\nexit 2\n");
  const WaitedRun run = runProcess(kLimitMs, "-", tool, {release.string(), childId.string()});
  std::ofstream(release) << "x";
  EXPECT_TRUE(endsByItself(childId)) << "the child did not end once let go";
  EXPECT_EQ(run.end, "exited") << run.output;
  EXPECT_EQ(run.status, "2");
  EXPECT_EQ(run.standardError, escape("child started\n"));
  EXPECT_LT(run.waitedMs, kLimitMs) << "waited for the pipe, not for the program";
}

TEST_F(WaitedProcess, StillRunningAtTheLimitIsLeftToRunOn) {
  // The program only ends once the test lets it, well after the probe has ended.
  const fs::path go = scratch("go");
  const fs::path done = scratch("done");
  const fs::path tool =
      writeTool("slow", "until [ -e \"$1\" ]; do sleep 0.05; done\necho x > \"$2\"\n");
  const WaitedRun run = runProcess(300, "-", tool, {go.string(), done.string()});
  EXPECT_EQ(run.end, "still-running") << run.output;
  EXPECT_EQ(run.standardError, "");
  std::ofstream(go) << "x";
  EXPECT_TRUE(appears(done)) << "the program did not run on after the wait";
}

TEST_F(WaitedProcess, EventLoopRunsDuringTheWait) {
  // The program ends only once the probe's delayed call has made the file.
  const fs::path touched = scratch("touched");
  const fs::path tool = writeTool("waiter", "until [ -e \"$1\" ]; do sleep 0.05; done\n");
  const WaitedRun run = runProcess(kLimitMs, touched.string(), tool, {touched.string()});
  EXPECT_EQ(run.end, "exited") << run.output;
  EXPECT_EQ(run.status, "0");
  const std::size_t fired = run.output.find("fired-during-wait");
  ASSERT_NE(fired, std::string::npos) << run.output;
  EXPECT_LT(fired, run.output.find("run-end")) << run.output;
}

TEST_F(WaitedProcess, FailedStartGivesThePlatformsReason) {
  const fs::path notExecutable = scratch("not-executable");
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  for (const fs::path& path : {scratch("no-such-tool"), notExecutable}) {
    const WaitedRun run = runProcess(kLimitMs, "-", path, {"-n"});
    EXPECT_EQ(run.end, "launch-failed") << run.output;
    // GNUstep names the path in its reason ("NSTask - launch path (...) not valid").
    EXPECT_NE(run.launchError.find(escape(path.string())), std::string::npos) << run.launchError;
    EXPECT_EQ(run.standardError, "");
  }
}

TEST_F(WaitedProcess, PassesEachArgumentUnchangedWithoutAShell) {
  const std::vector<std::string> arguments = {
      "-n",     "/Applications/Flash Player.app",
      "--args", "https://www.sorvanta.com.br/spacemap/preloader.swf?a=1&b=%41 c=ç ✓",
      "",       "$HOME * ; `true`"};
  EXPECT_EQ(recordedArguments(arguments), escapedAll(arguments));
}

TEST_F(WaitedProcess, IllFormedUtf8ArgumentIsRepairedNotDropped) {
  // Foundation has no string for these bytes; each bad byte becomes U+FFFD, the rest stays.
  // ("hex:" because GNUstep cannot start with such bytes in its own arguments.)
  EXPECT_EQ(recordedArguments({"hex:61FF2062", "hex:C328", "ok"}),
            escapedAll({"a\xEF\xBF\xBD b", "\xEF\xBF\xBD(", "ok"}));
}

// --- delayed call ------------------------------------------------------------------------------

TEST_F(PlatformGui, DelayedCallRunsOnceOnTheMainThreadAndIsReleased) {
  Probe probe({"delayed"});
  ASSERT_TRUE(probe.finish());
  EXPECT_EQ(probe.values("fired-count"), std::vector<std::string>{"1"}) << probe.output();
  EXPECT_EQ(probe.values("fired-main"), std::vector<std::string>{"1"});
  EXPECT_EQ(probe.values("work-released"), std::vector<std::string>{"1"});
  const std::vector<std::string> after = probe.values("fired-after-ms");
  ASSERT_EQ(after.size(), 1U);
  EXPECT_GE(std::stol(after[0]), 295) << "ran before its 300 ms delay";
}

class DelayedInModal : public PlatformGui, public testing::WithParamInterface<const char*> {};

TEST_P(DelayedInModal, RunsWhileThePanelWaits) {
  // The work ends the application from inside the modal loop; without it the panel would stay.
  Probe probe({"delayed-in-modal", GetParam()});
  ASSERT_TRUE(probe.finish()) << probe.output();
  EXPECT_TRUE(probe.exitedWith(0));
  EXPECT_EQ(probe.values("fired-main"), std::vector<std::string>{"1"});
  EXPECT_EQ(probe.values("modal-class"),
            std::vector<std::string>{std::string(GetParam()) == "alert" ? "GSAlertPanel"
                                                                        : "NSOpenPanel"});
  EXPECT_TRUE(probe.values("modal-returned").empty());
}

INSTANTIATE_TEST_SUITE_P(Panels, DelayedInModal, testing::Values("alert", "picker"));

// --- uncaught exceptions -----------------------------------------------------------------------

TEST_F(PlatformGui, UncaughtExceptionEndsTheApplicationInsteadOfWaiting) {
  Probe probe({"raise"}, {"VELQUARIN_PROBE_LAYER_HANDLER=1"});
  ASSERT_TRUE(probe.finish()) << "GNUstep's exception panel kept the probe waiting";
  EXPECT_TRUE(probe.killedBy(SIGABRT)) << probe.rawStatus();
}

TEST_F(PlatformGui, AlertWithButtonsShowsThemAndAnswersReturnAndEscape) {
  const struct Case {
    std::string key;
    std::string defaultButton;
    std::string cancelButton;
    std::string expected;
  } cases[] = {
      {"Return", "0", "0", "0"},
      {"Return", "1", "0", "1"},
      {"Escape", "0", "1", "1"},
  };
  for (const Case& c : cases) {
    Probe probe({"alert-buttons", c.defaultButton, c.cancelButton, "OK", "Escolher outro…"});
    ASSERT_TRUE(probe.waitFor("modal-end")) << probe.output();
    const std::vector<std::string> texts = probe.values("modal-text");
    for (const char* shown : {"Mensagem", "Texto", "button:OK", "button:Escolher outro…"}) {
      EXPECT_TRUE(contains(texts, escape(shown))) << shown << "\n" << probe.output();
    }
    pressKeys(c.key);
    EXPECT_EQ(probe.waitFor("chosen"), c.expected) << c.key << " " << c.defaultButton;
    ASSERT_TRUE(probe.finish());
  }
}

TEST_F(PlatformGui, IllFormedProcessTextIsRepairedInTheSameProcess) {
  // Without the repair GNUstep raises when Foundation first reads these.
  Probe probe({"process-text", "VELQUARIN_BAD,VELQUARIN_GOOD", "a\xFF b", "\xC3(", "-x", "ç"},
              {"VELQUARIN_BAD=caf\xE9", "VELQUARIN_GOOD=ação"});
  const pid_t started = probe.pid();
  ASSERT_TRUE(probe.finish());
  EXPECT_TRUE(probe.exitedWith(0)) << probe.output();
  EXPECT_EQ(probe.values("pid"), std::vector<std::string>{std::to_string(started)});
  EXPECT_EQ(probe.values("arg"),
            escapedAll({VELQUARIN_PROBE, "process-text", "VELQUARIN_BAD,VELQUARIN_GOOD",
                        "a\xEF\xBF\xBD b", "\xEF\xBF\xBD(", "-x", "ç"}));
  EXPECT_EQ(probe.values("env"),
            escapedAll({"VELQUARIN_BAD=caf\xEF\xBF\xBD", "VELQUARIN_GOOD=ação"}));
}

}  // namespace
