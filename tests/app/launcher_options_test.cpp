// The options, run the way each launcher runs: through runLauncher, before any event loop.
#include "app/launcher_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launch_rules.hpp"
#include "app/run_launcher.hpp"
#include "launch_links.hpp"
#include "program_fixtures.hpp"
#include "projector/projector_location.hpp"
#include "recording_platform.hpp"
#include "validation/launch_link.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::acceptedLink;
using ::velquarin::testing::addFile;
using ::velquarin::testing::addMacBundle;
using ::velquarin::testing::kMachOX86_64;
using ::velquarin::testing::machOThin;
using ::velquarin::testing::RecordingPlatform;
using ::velquarin::testing::x86_64Program;

// Serves as both the bundle path and argument zero on Linux, and the status test expects to read
// it back after "Programa: ".
const std::string kProgram = "/usr/lib/velquarin/launcher/velquarin-launcher";
const std::string kKey(kProjectorPathKey);

// Each test starts with a fresh recording platform holding a Linux home and an x86_64 machine. A
// test puts files, remembered values and panel answers on it, calls run, then reads what was
// recorded. Several runs in one test share that platform, so information and alerts pile up until
// the test clears them.
class Options : public ::testing::Test {
 protected:
  Options() {
    platform.bundle = kProgram;
    // The home folder is what lets messages shorten paths: /home/u/Downloads/flashplayer is shown
    // as ~/Downloads/flashplayer, while the remembered value stays the full path.
    platform.userFolders = {{UserFolder::home, "/home/u"}};
    ::velquarin::testing::runAsX86_64(platform);
  }

  // Returns the exit status of runLauncher. Rules and profile default to the Linux pair, so a Mac
  // run has to pass both.
  int run(std::vector<std::string> options, const LaunchRules& rules = kLinuxLaunchRules,
          const ProjectorProfile& profile = kLinuxProjectorProfile) {
    // Assigning drops the arguments of an earlier run in the same test. The program goes first, so
    // {"--version"} reaches the launcher as {kProgram, "--version"}.
    platform.arguments = {kProgram};
    platform.arguments.insert(platform.arguments.end(), options.begin(), options.end());
    return runLauncher(platform, profile, rules);
  }

  // Joins the pieces so that a test needn't know how the text was split. It clears nothing: after
  // two runs it gives both answers, one after the other.
  std::string shown() const {
    std::string text;
    for (const std::string& piece : platform.information) text += piece;
    return text;
  }

  RecordingPlatform platform;
};

TEST_F(Options, AnOptionIsAnsweredWithoutTheApplicationOrAnyStart) {
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(shown(), "Inicializador Velquarin " + std::string(VELQUARIN_EXPECTED_VERSION) + "\n");
  // A normal start records both of these calls, so two zero counts show that the answer came
  // before the application was set up.
  EXPECT_EQ(platform.count("sharedApplication"), 0U);
  EXPECT_EQ(platform.count("run"), 0U);
  EXPECT_TRUE(platform.processRuns.empty());
}

TEST_F(Options, HelpListsTheOptionsThisLauncherTakes) {
  EXPECT_EQ(run({"--help"}), 0);
  const std::string help = shown();
  EXPECT_TRUE(help.starts_with("Uso: velquarin-launcher LINK\n  ou: velquarin-launcher OPÇÃO\n"))
      << help;
  for (const char* option : {"--help", "--version", "--choose-projector", "--forget-projector",
                             "--check-link LINK", "--status"}) {
    // The newline, two spaces and trailing space match the start of a row in the list, so a
    // mention in the usage lines doesn't count, nor does a longer option with the same beginning.
    EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  }
}

TEST_F(Options, AnUnknownOrIncompleteOptionShowsTheHelpAndEndsWith2) {
  // Four ways to be wrong: an unknown name, a missing link, an extra word after an option that
  // takes none, and an extra word after a complete one.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--hepl"},
                                             {"--check-link"},
                                             {"--version", "extra"},
                                             {"--check-link", acceptedLink(), "extra"}}) {
    // Without this, from the second case on, starts_with would still be looking at the first
    // case's message.
    platform.information.clear();
    // Status 2 is kept for a command line that can't be understood; a known option whose work is
    // refused or fails ends with 1.
    EXPECT_EQ(run(arguments), 2) << arguments[0];
    EXPECT_TRUE(shown().starts_with("Opção desconhecida ou incompleta: " + arguments[0] + "\n"));
    EXPECT_NE(shown().find("Uso: "), std::string::npos);
  }
}

TEST_F(Options, CheckLinkGivesTheValidatorsVerdictAndRule) {
  EXPECT_EQ(run({"--check-link", acceptedLink()}), 0);
  EXPECT_EQ(shown(), "aceito: " + ::velquarin::testing::serviceTarget() + "\n");

  platform.information.clear();
  // Percent-decoded, the target is https, the service's own domain and /other.swf. Scheme and host
  // are as they should be, so the verdict has to come from the path rule.
  const std::string wrongPath = "velquarin-local://launch?target=https%3A%2F%2F" +
                                std::string(kServiceDomain) + "%2Fother.swf";
  EXPECT_EQ(run({"--check-link", wrongPath}), 1);
  EXPECT_EQ(shown(), "recusado: target-path: " + linkRuleDescription(LinkRule::targetPath) + "\n");
  EXPECT_TRUE(platform.launcherLog.empty()) << "a check is no refused link";
  EXPECT_TRUE(platform.processRuns.empty());
}

TEST_F(Options, ChooseProjectorPicksChecksAndRemembersWithoutStarting) {
  const std::string picked = "/home/u/Downloads/flashplayer";
  // An x86_64 program suits the machine the fixture sets up, so the pick passes the checks.
  addFile(platform, picked, x86_64Program());
  platform.onOpenPanel = [&picked](const OpenPanelRequest&) {
    return OpenPanelResponse{1, {picked}};
  };

  EXPECT_EQ(run({"--choose-projector"}), 0);
  // The full path is remembered, though the box below names it with ~.
  EXPECT_EQ(platform.defaults[kKey], picked);
  EXPECT_TRUE(platform.processRuns.empty());
  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].messageText, "Flash Player escolhido");
  EXPECT_EQ(platform.alerts[0].informativeText,
            "Os próximos jogos serão abertos com ~/Downloads/flashplayer.");

  // Cancelled: nothing changes.
  platform.alerts.clear();
  platform.onOpenPanel = nullptr;
  // A value other than the first run's pick, so that a cancelled run which wrote or erased
  // anything would show.
  platform.defaults[kKey] = "/old";
  EXPECT_EQ(run({"--choose-projector"}), 1);
  EXPECT_EQ(platform.defaults[kKey], "/old");
  // Cancelling is told apart by status 1 alone; no box follows it.
  EXPECT_TRUE(platform.alerts.empty());
}

TEST_F(Options, ChooseProjectorTakesAPathWithTheChecksAndTheAnswerOfAPick) {
  const std::string given = "/home/u/jogos/flashplayer";
  addFile(platform, given, x86_64Program());
  EXPECT_EQ(run({"--choose-projector", given}), 0);
  EXPECT_EQ(platform.defaults[kKey], given);
  // The path on the command line takes the place of the panel, yet the stored value and the box
  // are those of a pick.
  EXPECT_TRUE(platform.openPanels.empty());
  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].informativeText,
            "Os próximos jogos serão abertos com ~/jogos/flashplayer.");
  EXPECT_EQ(run({"--choose-projector", given, "more"}), 2);
}

struct GivenPathCase {
  std::string path;
  std::string messageText;
  std::string informativeText;
};

TEST_F(Options, ChooseProjectorSaysWhyAGivenPathIsRefusedAndKeepsWhatWasRemembered) {
  // Remembered beforehand, and expected unchanged after each refusal below.
  platform.defaults[kKey] = "/home/u/antigo";
  addFile(platform, "/home/u/jogo.swf", "CWS\x0a");
  // The first path is both relative and absent, and the answer speaks of its not being complete,
  // so that is judged before existence. It is also shown as typed, while the absent full path is
  // shortened to ~/nada.
  const GivenPathCase refused[] = {
      {"jogos/flashplayer", "O caminho jogos/flashplayer não é completo.",
       "Dê o caminho inteiro do Flash Player Projector, a partir da raiz do disco."},
      {"/home/u/nada", "Não há nenhum arquivo em ~/nada.",
       "Verifique o caminho do Flash Player Projector e tente de novo."},
      {"/home/u/jogo.swf", "Este é o arquivo do jogo, não o Flash Player.",
       "Escolha o programa Flash Player Projector, que abre o jogo."},
  };
  for (const GivenPathCase& c : refused) {
    // Keeps the count of one box, and alerts[0], about the current case.
    platform.alerts.clear();
    EXPECT_EQ(run({"--choose-projector", c.path}), 1) << c.path;
    EXPECT_EQ(platform.defaults[kKey], "/home/u/antigo") << c.path;
    ASSERT_EQ(platform.alerts.size(), 1U) << c.path;
    EXPECT_EQ(platform.alerts[0].messageText, c.messageText);
    EXPECT_EQ(platform.alerts[0].informativeText, c.informativeText);
  }
  // A refused path ends the run; it doesn't fall back to asking with the panel.
  EXPECT_TRUE(platform.openPanels.empty());
}

TEST_F(Options, ChooseProjectorWithoutADisplaySaysHowToGiveThePath) {
  platform.onOpenPanel = [](const OpenPanelRequest&) {
    // Result 0 with no paths could pass for a cancel, which is silent. shown = false is what makes
    // the launcher explain itself and name the form that needs no window.
    return OpenPanelResponse{.result = 0, .paths = {}, .shown = false};
  };
  EXPECT_EQ(run({"--choose-projector"}), 1);
  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].messageText,
            "Não foi possível mostrar a janela de escolha do Flash Player.");
  EXPECT_EQ(platform.alerts[0].informativeText, "Dê o caminho dele: --choose-projector CAMINHO.");
}

TEST_F(Options, ChooseProjectorSaysWhenTheChoiceCannotBeKept) {
  const std::string picked = "/home/u/fp";
  addFile(platform, picked, x86_64Program());
  platform.onOpenPanel = [&picked](const OpenPanelRequest&) {
    return OpenPanelResponse{1, {picked}};
  };
  // The pick itself is good and only the write fails, so the single box is about the settings
  // file, and the status is 1 although a valid program was chosen.
  platform.settingsFailure = SettingsWrite{.result = SettingsWrite::Result::tooLargeToRewrite,
                                           .place = "~/.config/velquarin/launcher.conf"};

  EXPECT_EQ(run({"--choose-projector"}), 1);
  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].messageText, "Sua escolha não pôde ser guardada");
  EXPECT_EQ(
      platform.alerts[0].informativeText,
      "O arquivo ~/.config/velquarin/launcher.conf é grande demais para ser reescrito sem "
      "perder suas outras linhas, e foi mantido como está. Na próxima vez, o Inicializador não "
      "vai se lembrar desta escolha.");
}

TEST_F(Options, ForgetProjectorRemovesOnlyTheRememberedValue) {
  // The second entry belongs to something else; comparing the whole map afterwards shows that one
  // key went and the other stayed.
  platform.defaults = {{kKey, "/home/u/fp"}, {"Other", "1"}};
  EXPECT_EQ(run({"--forget-projector"}), 0);
  EXPECT_EQ(platform.defaults, (std::map<std::string, std::string>{{"Other", "1"}}));
  EXPECT_EQ(shown(),
            "O Flash Player lembrado (~/fp) foi esquecido. No próximo jogo, o Inicializador vai "
            "procurá-lo de novo.\n");

  platform.information.clear();
  // Forgetting twice is no error: with nothing remembered the status is still 0, and only the text
  // differs.
  EXPECT_EQ(run({"--forget-projector"}), 0);
  EXPECT_EQ(shown(), "Nenhum Flash Player estava lembrado.\n");

  platform.information.clear();
  platform.defaults[kKey] = "/x";
  // The write result picks the reason in the message: danglingLink gives the sentence about a
  // symbolic link, and place supplies the file name in it.
  platform.settingsFailure = SettingsWrite{.result = SettingsWrite::Result::danglingLink,
                                           .place = "~/.config/velquarin/launcher.conf"};
  EXPECT_EQ(run({"--forget-projector"}), 1);
  EXPECT_EQ(shown(),
            "O Flash Player lembrado não pôde ser esquecido. ~/.config/velquarin/launcher.conf é "
            "um link simbólico para um arquivo que não existe.\n");
}

TEST_F(Options, StatusSaysWhatTheLauncherUsesAndWhere) {
  // The remembered file exists but holds gzip data, not a program, so the report must both mark it
  // as failing and name another one, /usr/bin/flashplayer, as the one to be used.
  platform.defaults[kKey] = "/home/u/flash.tar.gz";
  addFile(platform, "/home/u/flash.tar.gz", "\x1f\x8b\x08", FileKind::regularFile);
  addFile(platform, "/usr/bin/flashplayer", x86_64Program());
  platform.status = {.settingsPlace = "~/.config/velquarin/launcher.conf",
                     .projectorLogPlace = "~/.local/state/velquarin/projector.log",
                     .launcherLogPlace = "~/.local/state/velquarin/launcher.log",
                     .linkHandler = "velquarin-launcher.desktop",
                     .linkHandlerIsThisLauncher = true};

  EXPECT_EQ(run({"--status"}), 0);
  // The whole text is compared, so the order of the lines is fixed too. linkHandlerIsThisLauncher
  // accounts for "(este Inicializador)" after the handler's name.
  EXPECT_EQ(shown(), "Inicializador Velquarin " + std::string(VELQUARIN_EXPECTED_VERSION) +
                         "\n"
                         "Programa: " +
                         kProgram +
                         "\n"
                         "Links velquarin-local abertos por: velquarin-launcher.desktop (este "
                         "Inicializador)\n"
                         "Flash Player lembrado: ~/flash.tar.gz (não passa na verificação)\n"
                         "Flash Player que será usado: /usr/bin/flashplayer\n"
                         "Configurações: ~/.config/velquarin/launcher.conf\n"
                         "Registro do Flash Player: ~/.local/state/velquarin/projector.log\n"
                         "Registro do Inicializador: ~/.local/state/velquarin/launcher.log\n");
  // Even with a remembered projector that fails its check, status reports and doesn't ask for
  // another.
  EXPECT_TRUE(platform.openPanels.empty());
}

// Launch Services never passes an argument that starts with "--", so the Mac launcher takes every
// option, whatever its standard input and output are; its own launch-time switch stays a switch.
TEST_F(Options, TheMacLauncherTakesEveryOptionButNotTheSystemsSwitch) {
  platform.bundle = "/Applications/Velquarin/Launcher/VelquarinLauncher.app";
  EXPECT_EQ(run({"--version"}, kAppKitLaunchRules, kMacProjectorProfile), 0);
  EXPECT_EQ(run({"--forget-projector"}, kAppKitLaunchRules, kMacProjectorProfile), 0);
  EXPECT_EQ(run({"--check-link", "velquarin-local://x"}, kAppKitLaunchRules, kMacProjectorProfile),
            1);
  // Nothing was cleared between the three runs, so this counts one piece of information for each,
  // the refused link included.
  EXPECT_EQ(platform.information.size(), 3U);
  EXPECT_EQ(platform.count("run"), 0U);

  platform.information.clear();
  // Plays the event loop: it tells the delegate that launching has finished. The delegate is read
  // when the loop runs, because runLauncher sets it only after this line.
  platform.onRun = [this] { platform.delegate->applicationDidFinishLaunching(); };
  (void)run({"-psn_0_42"}, kAppKitLaunchRules, kMacProjectorProfile);
  EXPECT_TRUE(platform.information.empty());
  EXPECT_EQ(platform.count("run"), 1U) << "started by Launch Services, it waits for a link";
}

// A path given on the Mac is judged as a pick there is: the bundle's own checks, and the copy off a
// disk image, which is what is remembered and named.
class MacOptions : public Options {
 protected:
  // The Linux fixture is built first; these lines then replace its bundle and home, and the x86_64
  // machine stays.
  MacOptions() {
    platform.bundle = "/Applications/Velquarin/Launcher/VelquarinLauncher.app";
    platform.userFolders = {{UserFolder::home, "/Users/u"}};
  }

  int choose(const std::string& path) {
    return run({"--choose-projector", path}, kAppKitLaunchRules, kMacProjectorProfile);
  }
};

TEST_F(MacOptions, AGivenPathOnADiskImageIsCopiedAndTheCopyRemembered) {
  const std::string onImage = "/Volumes/Flash Player/Flash Player.app";
  addMacBundle(platform, onImage);
  // The read-only volume is what makes the path count as being on a disk image.
  platform.mac.volumes["/Volumes/Flash Player"] = VolumeKind::readOnly;
  const std::string copy = "/Applications/Velquarin/player/Flash Player.app";

  EXPECT_EQ(choose(onImage), 0);
  EXPECT_EQ(platform.mac.copies,
            (std::vector<std::pair<std::string, std::string>>{{onImage, copy}}));
  // The path on the image would stop working once the image is ejected, so the copy is what must
  // be remembered.
  EXPECT_EQ(platform.defaults[kKey], copy);
  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].informativeText,
            "Os próximos jogos serão abertos com " + copy + ".");
  EXPECT_TRUE(platform.openPanels.empty());
  EXPECT_TRUE(platform.processRuns.empty());
}

TEST_F(MacOptions, AGivenPathGetsTheBundleChecks) {
  platform.defaults[kKey] = "/Users/u/antigo.app";
  // The launcher's bundle is really there, so its refusal comes from being the launcher and not
  // from a missing path.
  addMacBundle(platform, platform.bundle, machOThin(kMachOX86_64), "br.com.sorvanta.launcher");
  // The folder is entered as existing and as a directory, so the answer is that it isn't an
  // application, not that nothing was found.
  platform.existingPaths.insert("/Users/u/Jogos");
  platform.fileKinds["/Users/u/Jogos"] = FileKind::directory;
  const GivenPathCase refused[] = {
      {platform.bundle, "Este é o próprio Inicializador Velquarin, não o Flash Player.",
       "Escolha o Flash Player Projector, que abre o jogo."},
      {"/Users/u/Jogos", "Esta pasta não é um aplicativo.",
       "Escolha o Flash Player Projector: o aplicativo Flash Player."},
  };
  for (const GivenPathCase& c : refused) {
    platform.alerts.clear();
    EXPECT_EQ(choose(c.path), 1) << c.path;
    EXPECT_EQ(platform.defaults[kKey], "/Users/u/antigo.app") << c.path;
    ASSERT_EQ(platform.alerts.size(), 1U) << c.path;
    EXPECT_EQ(platform.alerts[0].messageText, c.messageText);
    EXPECT_EQ(platform.alerts[0].informativeText, c.informativeText);
  }
}

TEST_F(Options, ALinkIsStillOnlyEverTheOneArgument) {
  platform.onRun = [this] { platform.delegate->applicationDidFinishLaunching(); };
  (void)run({acceptedLink()});
  // No text and one run of the loop: a lone link isn't taken for an option and goes the normal
  // way.
  EXPECT_TRUE(platform.information.empty());
  EXPECT_EQ(platform.count("run"), 1U);
}

}  // namespace
}  // namespace velquarin
