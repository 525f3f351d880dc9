// The Mac's chooser bundle: it becomes the launcher beside its folder, or says what to do.
#include "app/chooser_entry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::RecordingPlatform;

// The chooser bundle lies in /Applications/Velquarin, so the relative path given in run(),
// "Launcher/VelquarinLauncher.app", has to resolve against that folder to exactly this path.
const std::string kLauncherBundle = "/Applications/Velquarin/Launcher/VelquarinLauncher.app";
const std::string kLauncher = kLauncherBundle + "/Contents/MacOS/VelquarinLauncher";

struct Replacement {
  std::string program;
  std::vector<std::string> arguments;
};

class Chooser : public ::testing::Test {
 protected:
  Chooser() { platform.bundle = "/Applications/Velquarin/Escolher o Flash Player.app"; }

  int run() {
    const ChooserEntry entry{
        .launcherBundle = "Launcher/VelquarinLauncher.app",
        .executableOf =
            [this](const std::string& bundle) {
              asked = bundle;
              // Just the expected bundle has an executable; for another path the answer is an
              // empty string.
              return bundle == kLauncherBundle ? kLauncher : std::string();
            },
        .replaceProcess =
            [this](const std::string& program, std::vector<std::string> arguments) {
              replaced = Replacement{program, std::move(arguments)};
              return replaceError;
            }};
    return runChooserEntry(platform, entry);
  }

  RecordingPlatform platform;
  std::string asked;
  std::optional<Replacement> replaced;
  int replaceError = 13;
};

TEST_F(Chooser, BecomesTheLauncherBesideItsFolderChoosingAProjector) {
  // The launcher has to be registered as an existing path and as an executable file; the next test
  // registers neither and gets the other message.
  platform.existingPaths.insert(kLauncher);
  platform.fileKinds[kLauncher] = FileKind::executableFile;
  // A replacement that returns failed; the box then says so.
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(asked, kLauncherBundle);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->program, kLauncher);
  // The program's own path comes first, as argument zero, so the switch is the launcher's first
  // real argument.
  EXPECT_EQ(replaced->arguments, (std::vector<std::string>{kLauncher, "--choose-projector"}));
  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].messageText, "O Inicializador Velquarin não pôde ser aberto.");
  EXPECT_TRUE(platform.openPanels.empty());
}

// Translocated, or moved out alone: nothing is run, and the box says how to install it.
TEST_F(Chooser, WithoutTheLauncherBesideItSaysHowToInstall) {
  for (const char* place :
       {"/private/var/folders/x/AppTranslocation/1/d/Escolher o Flash Player.app",
        "/Users/u/Desktop/Escolher o Flash Player.app",
        "/Applications/Velquarin/Escolher o Flash Player.app"}) {
    // The third place is the right folder, but no launcher is registered there, so it must end
    // like the others. Alerts are cleared each round to keep the count at one.
    platform.bundle = place;
    platform.alerts.clear();
    EXPECT_EQ(run(), 1) << place;
    EXPECT_FALSE(replaced) << place;
    ASSERT_EQ(platform.alerts.size(), 1U) << place;
    EXPECT_EQ(platform.alerts[0].messageText, "O Inicializador Velquarin não foi encontrado.");
    EXPECT_EQ(platform.alerts[0].informativeText,
              "Este aplicativo só funciona dentro da pasta Velquarin, junto com a pasta Launcher. "
              "Arraste a pasta Velquarin inteira da imagem de disco para Aplicativos e abra-o de "
              "lá.");
  }
}

}  // namespace
}  // namespace velquarin
