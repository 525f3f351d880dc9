// The Linux platform's own decisions: where its files are, and how picker and boxes reach the
// user-interface module or, without one, standard error.
#include "platform/linux/linux_platform.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/executable_path.hpp"
#include "scratch_folder.hpp"

namespace velquarin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::velquarin::testing::readFile;
using ::velquarin::testing::ScratchFolder;

// Runs `work` at start-up, as the launcher's delegate would.
class WorkAtStart : public ApplicationDelegate {
 public:
  // The work runs inside the platform's loop, since boxes and pickers are asked for from there;
  // links handed to the delegate are ignored.
  explicit WorkAtStart(std::function<void()> work) : work_(std::move(work)) {}
  void applicationDidFinishLaunching() override { work_(); }
  void applicationOpenURLs(const std::vector<std::string>& /*urls*/) override {}

 private:
  std::function<void()> work_;
};

// What the process writes on standard error meanwhile.
class CapturedStandardError {
 public:
  // The old standard error is duplicated before it is replaced, or there would be no way back to
  // it. O_TRUNC matters because one test captures into the same file several times. The copy dup2
  // makes does not inherit O_CLOEXEC, so a child's output would be captured too.
  explicit CapturedStandardError(const fs::path& file) : file_(file), saved_(dup(STDERR_FILENO)) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~CapturedStandardError() { restore(); }
  // A copy would hold the same saved descriptor and close it a second time.
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;
  // Ends the capture before reading, so that a failed expectation after this call is reported on
  // the real standard error.
  std::string text() {
    restore();
    return readFile(file_);
  }

 private:
  void restore() {
    // Runs once: text() and then the destructor both come here, and the second call finds -1 and
    // leaves the descriptors alone.
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  fs::path file_;
  int saved_;
};

// The default and the cancelling button differ, so a test can tell whether an answer came from
// closing the box or from confirming it.
const AlertRequest kQuestion{.messageText = "O arquivo escolhido não pode ser executado.",
                             .informativeText = "Deseja permitir?",
                             .buttons = {"Permitir", "Cancelar"},
                             .defaultButton = 0,
                             .cancelButton = 1};

class LinuxPlatformTest : public ::testing::Test {
 protected:
  // The executable is a made-up path that nothing here opens; the files that do get written are
  // kept in the scratch folder, away from the user's own settings.
  LinuxPlatformPaths pathsWithModule(const std::string& module) const {
    return {.executable = "/opt/velquarin/lib/velquarin/launcher/velquarin-launcher",
            .settingsFile = (scratch / "launcher.conf").string(),
            .projectorLog = (scratch / "projector.log").string(),
            .uiModule = module};
  }

  // Runs the work inside the platform's loop; its exit status.
  static int runWith(LinuxPlatform& platform, std::function<void()> work) {
    // A local is enough, because it lives until run() has returned.
    WorkAtStart delegate(std::move(work));
    platform.setDelegate(delegate);
    return platform.run();
  }

  // A picker and two boxes asked for through this module: none shown, the texts on standard
  // error, and the run ends with 1.
  void expectNothingShownWith(const std::string& module) const {
    LinuxPlatform platform({"velquarin-launcher"}, pathsWithModule(module));
    CapturedStandardError stderrText(scratch / "stderr");
    // Both results start out as something no refused request may give, a picked path and button
    // 99, so a call that leaves them untouched fails the checks below.
    OpenPanelResponse picked{.result = 1, .paths = {"x"}};
    std::size_t answer = 99;
    const int status = runWith(platform, [&] {
      picked = platform.runOpenPanel({.title = "Selecione", .canChooseFiles = true});
      platform.runAlert("Flash Player não encontrado", "Instale ou localize.");
      answer = platform.runAlertWithButtons(kQuestion);
    });
    EXPECT_EQ(stderrText.text(),
              "Flash Player não encontrado\nInstale ou localize.\n"
              "O arquivo escolhido não pode ser executado.\nDeseja permitir?\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(picked.result, 0);
    EXPECT_TRUE(picked.paths.empty());
    // With nobody to ask, the question must be answered as cancelled: index 1, "Cancelar", and not
    // the default 0, which would permit the file.
    EXPECT_EQ(answer, kQuestion.cancelButton);
  }

  ScratchFolder scratch;
};

TEST_F(LinuxPlatformTest, WithoutAUserInterfaceBoxesGoToStandardErrorAndTheRunEndsWithOne) {
  // Each entry fails in its own way: no such file, a module that finds no display, one that
  // refuses this interface version, a bare file name, and no name at all.
  std::vector<std::string> modules = {
      (scratch / "missing.so").string(),
      VELQUARIN_FAKE_UI_NO_DISPLAY,
      VELQUARIN_FAKE_UI_OTHER_VERSION,
      // Relative: never looked for through a search path or the current folder.
      fs::path(VELQUARIN_FAKE_UI_WORKS).filename().string(),
      "",
  };
#ifdef VELQUARIN_GTK_UI_MODULE
  modules.emplace_back(VELQUARIN_GTK_UI_MODULE);  // no display here
  ASSERT_EQ(unsetenv("DISPLAY"), 0);
  ASSERT_EQ(unsetenv("WAYLAND_DISPLAY"), 0);
#endif
  // If one of these modules were used after all, its picker would answer with this path and the
  // empty result expected below would fail.
  ASSERT_EQ(setenv("VELQUARIN_FAKE_UI_PICK", "/would/be/picked", 1), 0);
  // Moves into the folder that holds the working module, so that its bare file name would load if
  // the current folder were searched. Without this the relative case would pass for want of a
  // file.
  ASSERT_EQ(chdir(fs::path(VELQUARIN_FAKE_UI_WORKS).parent_path().c_str()), 0);
  for (const std::string& module : modules) {
    SCOPED_TRACE(module);
    expectNothingShownWith(module);
  }
}

// Uses the module that works, so that only the lack of a display can keep it out.
TEST_F(LinuxPlatformTest, WithoutADisplayNamedTheModuleIsNeverLoaded) {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) {
    ASSERT_EQ(unsetenv(variable), 0);
  }
  ASSERT_EQ(setenv("DISPLAY", "", 1), 0);  // set, but empty, is none
  const fs::path record = scratch / "ui-record";
  ASSERT_EQ(setenv("VELQUARIN_FAKE_UI_RECORD", record.c_str(), 1), 0);
  expectNothingShownWith(VELQUARIN_FAKE_UI_WORKS);
  EXPECT_FALSE(fs::exists(record)) << "the module was opened";
  // The record shows only that open() was not called; the process's memory map also shows a
  // library that was loaded and then left alone. It covers the whole process, so it relies on no
  // earlier test having left the module mapped.
  EXPECT_EQ(readFile("/proc/self/maps").find(fs::path(VELQUARIN_FAKE_UI_WORKS).filename().string()),
            std::string::npos)
      << "the module was loaded";
  ASSERT_EQ(unsetenv("DISPLAY"), 0);
}

// A desktop with a browser's activation token, the fake module to show windows, and the recording
// projector to say what it was started with.
class ProjectorTokenTest : public LinuxPlatformTest {
 protected:
  // The browser's token and the module's have different values, so the one the projector receives
  // tells where it came from. The display's name only has to be non-empty, as the fake module
  // connects to nothing.
  void SetUp() override {
    set("DISPLAY", ":velquarin-test");
    set("VELQUARIN_FAKE_UI_RECORD", record.string());
    set("VELQUARIN_FAKE_UI_TOKEN", "velquarin-launcher-1_TIME9");
    set("VELQUARIN_PROJECTOR_RECORD", (scratch / "starts").string());
    set("VELQUARIN_PROJECTOR_FACTS", facts.string());
    set("XDG_ACTIVATION_TOKEN", "browser-token");
  }
  // The environment belongs to the whole process, so a display or token left behind would change
  // what the later tests see.
  void TearDown() override {
    for (const char* variable : {"DISPLAY", "VELQUARIN_FAKE_UI_TOKEN", "XDG_ACTIVATION_TOKEN",
                                 "VELQUARIN_PROJECTOR_RECORD", "VELQUARIN_PROJECTOR_FACTS"}) {
      (void)unsetenv(variable);
    }
  }
  // A failed assertion here returns from this helper only; SetUp goes on to the next variable, and
  // the test is marked as failed.
  static void set(const char* variable, const std::string& value) {
    ASSERT_EQ(setenv(variable, value.c_str(), 1), 0);
  }

  // Runs the platform's loop, showing a box first when asked to, then starting the projector.
  void startProjector(bool afterABox) {
    // Each call makes a new platform, so whether a window has been shown starts afresh. The box
    // has to come before the projector within the same run, since that is what decides which token
    // is passed on.
    LinuxPlatform platform({"velquarin-launcher"}, pathsWithModule(VELQUARIN_FAKE_UI_WORKS));
    (void)runWith(platform, [&] {
      if (afterABox) platform.runAlert("Não foi possível abrir o Flash Player", "x");
      (void)platform.runProcess(VELQUARIN_RECORDING_PROJECTOR, {}, 10s);
    });
  }

  // The projector's DESKTOP_STARTUP_ID, or "(none)".
  std::string startupIdSeen() const {
    const std::string variable = "env DESKTOP_STARTUP_ID=";
    const std::string bytes = readFile(facts);
    // The value runs up to the next NUL. If there is none, the count becomes very large and substr
    // stops at the end of the text. A variable that is set but empty gives "", which stays
    // distinct from "(none)".
    const std::size_t at = bytes.find(std::string(variable.c_str(), variable.size()));
    if (at == std::string::npos) return "(none)";
    const std::size_t begin = at + variable.size();
    return bytes.substr(begin, bytes.find('\0', begin) - begin);
  }

  const fs::path record = scratch / "ui-record";
  const fs::path facts = scratch / "facts";
};

TEST_F(ProjectorTokenTest, BeforeAnyWindowTheBrowsersTokenGoesOnAndTheModuleIsNotLoaded) {
  startProjector(false);
  // The token arrives as XDG_ACTIVATION_TOKEN and has to reach the projector under the older name
  // DESKTOP_STARTUP_ID.
  EXPECT_EQ(startupIdSeen(), "browser-token");
  EXPECT_FALSE(fs::exists(record)) << "the module was loaded with nothing to show";
}

// The window has used the browser's token up; the module's fresh one goes instead.
TEST_F(ProjectorTokenTest, AfterAWindowTheModulesFreshTokenGoes) {
  startProjector(true);
  EXPECT_EQ(startupIdSeen(), "velquarin-launcher-1_TIME9");
  // The module is asked for a token with the path of the program about to start, so the record
  // must hold that request and not just some token.
  EXPECT_NE(readFile(record).find(std::string("token ") + VELQUARIN_RECORDING_PROJECTOR),
            std::string::npos);
}

TEST_F(LinuxPlatformTest, PickerAndBoxesReachTheModuleWithTheLaunchersOwnLabels) {
  ASSERT_EQ(setenv("DISPLAY", ":velquarin-test", 1), 0);  // the fake module opens none
  const fs::path record = scratch / "ui-record";
  ASSERT_EQ(setenv("VELQUARIN_FAKE_UI_RECORD", record.c_str(), 1), 0);
  ASSERT_EQ(setenv("VELQUARIN_FAKE_UI_PICK", "/home/u/Downloads/flash player", 1), 0);
  // Answers every box with button 1, which for the question is not the default, so the result must
  // have come from the module.
  ASSERT_EQ(setenv("VELQUARIN_FAKE_UI_BUTTON", "1", 1), 0);
  LinuxPlatform platform({"velquarin-launcher"}, pathsWithModule(VELQUARIN_FAKE_UI_WORKS));
  OpenPanelResponse picked;
  std::size_t answer = 99;
  const int status = runWith(platform, [&] {
    picked = platform.runOpenPanel({.title = "Selecione seu Flash Player Projector",
                                    .message = "O Sorvanta não distribui o Flash.",
                                    .canChooseFiles = true,
                                    .startsInDownloadsFolder = true});
    platform.runAlert("Flash Player não encontrado", "Instale.");
    answer = platform.runAlertWithButtons(kQuestion);
    (void)platform.runOpenPanel(
        {.title = "T", .allowedFileTypes = {"exe"}, .fileTypesName = "Programas (*.exe)"});
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(picked.result, 1);
  EXPECT_EQ(picked.paths, std::vector<std::string>{"/home/u/Downloads/flash player"});
  EXPECT_EQ(answer, 1U);
  // The whole record is compared, so order and number of calls count too. Fields are joined with
  // "|": the first picker has no filter, hence the empty pattern and name before its 1 for the
  // downloads folder, and in the second "exe" has become "*.exe". The simple box gets a single
  // "OK" that is both default and cancel.
  EXPECT_EQ(readFile(record),
            "open\n"
            "picker Selecione seu Flash Player Projector|O Sorvanta não distribui o Flash.|"
            "Escolher|Cancelar|||1\n"
            "free\n"
            "box Velquarin|Flash Player não encontrado|Instale.|OK,|0|0\n"
            "box Velquarin|O arquivo escolhido não pode ser executado.|Deseja permitir?|"
            "Permitir,Cancelar,|0|1\n"
            "picker T||Escolher|Cancelar|*.exe|Programas (*.exe)|0\n"
            "free\n")
      << "the module is opened once, and every path it hands over is given back";
  ASSERT_EQ(unsetenv("DISPLAY"), 0);
}

TEST_F(LinuxPlatformTest, FilesGoWhereTheXdgRulesSay) {
  // HOME is set along with the XDG folders to show that they win over it; further down it is what
  // the paths fall back to.
  ASSERT_EQ(setenv("HOME", (scratch / "home").c_str(), 1), 0);
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1), 0);
  ASSERT_EQ(setenv("XDG_STATE_HOME", (scratch / "state").c_str(), 1), 0);
  LinuxPlatformPaths paths = defaultLinuxPlatformPaths();
  EXPECT_EQ(paths.settingsFile, (scratch / "config/velquarin/launcher.conf").string());
  EXPECT_EQ(paths.projectorLog, (scratch / "state/velquarin/projector.log").string());
  EXPECT_EQ(paths.executable, fs::canonical("/proc/self/exe").string());
  EXPECT_EQ(paths.uiModule,
            (fs::path(paths.executable).parent_path() / "velquarin-ui-gtk3.so").string());

  // Relative folders are to be ignored; so is a relative home, for the password database's.
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", "config", 1), 0);
  ASSERT_EQ(unsetenv("XDG_STATE_HOME"), 0);
  paths = defaultLinuxPlatformPaths();
  EXPECT_EQ(paths.settingsFile, (scratch / "home/.config/velquarin/launcher.conf").string());
  EXPECT_EQ(paths.projectorLog, (scratch / "home/.local/state/velquarin/projector.log").string());
  // XDG_CONFIG_HOME is still relative from the step above, so the lookup passes over it, then over
  // this home, and ends at the password database.
  ASSERT_EQ(setenv("HOME", "home", 1), 0);
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(defaultLinuxPlatformPaths().settingsFile,
            (fs::path(user->pw_dir) / ".config/velquarin/launcher.conf").string());
}

TEST_F(LinuxPlatformTest, ReadsAndWritesItsSettingsFileAndLooksAtTheRealFiles) {
  LinuxPlatform platform({"velquarin-launcher", "link"}, pathsWithModule(""));
  EXPECT_EQ(platform.processArguments(), (std::vector<std::string>{"velquarin-launcher", "link"}));
  EXPECT_EQ(platform.bundlePath(), "/opt/velquarin/lib/velquarin/launcher/velquarin-launcher");
  EXPECT_EQ(platform.stringForKey("FlashProjectorPath"), std::nullopt);
  // The value comes first and the key second. The space in the path is written as it is, without
  // quotes, and must survive the way back.
  platform.setStringForKey("/p q", "FlashProjectorPath");
  EXPECT_EQ(readFile(scratch / "launcher.conf"), "FlashProjectorPath=/p q\n");
  EXPECT_EQ(platform.stringForKey("FlashProjectorPath"), "/p q");

  const fs::path file = scratch.file("file", "x");
  // The link itself exists but its target does not. Existence is judged through the link, so a
  // projector path that leads nowhere counts as missing.
  fs::create_directory_symlink(scratch / "nowhere", scratch / "dangling");
  EXPECT_TRUE(platform.fileExistsAtPath(file.string()));
  EXPECT_TRUE(platform.fileExistsAtPath(scratch.path().string()));
  EXPECT_FALSE(platform.fileExistsAtPath((scratch / "missing").string()));
  EXPECT_FALSE(platform.fileExistsAtPath((scratch / "dangling").string()));

  // Where the kernel cannot say, the projectors beside the launcher are never looked for
  // relative to the current folder.
  EXPECT_EQ(LinuxPlatform({}, {}).bundlePath(), "/");
}

}  // namespace
}  // namespace velquarin
