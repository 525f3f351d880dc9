// The projector the build names, fetched when none is found: the boxes, the download's outcomes,
// the file put in place and judged, started and remembered.
#include "projector/projector_download.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

using ::velquarin::testing::peStart;
using ::velquarin::testing::RecordingPlatform;
using ::velquarin::testing::x86_64Program;

// The query string matters: the tests expect the projector to receive this address whole, as its
// single argument.
const std::string kTarget = "https://sorvanta.com.br/spacemap/preloader.swf?sid=1";
// Parentheses are needed: with braces this would be a string of two characters. Here it is 64
// letters, the length of a SHA-256 written in hexadecimal.
const std::string kHash(64, 'a');
const std::string kHelp = "https://sorvanta.com.br/ajuda/flash";
const std::string kElfUrl = "https://dl.sorvanta.com.br/flash/flashplayer";
const std::string kTarUrl = "https://dl.sorvanta.com.br/flash/flash_player_sa_linux.x86_64.tar.gz";
const std::string kData = "/home/u/.local/share";
// kData has to be defined above these two, since constants in one file are initialised from top to
// bottom. The last part of each path equals the last part of the matching address: kElfUrl ends in
// flashplayer, kTarUrl in the archive's name.
const std::string kProjector = kData + "/velquarin/player/flashplayer";
const std::string kArchive = kData + "/velquarin/player/flash_player_sa_linux.x86_64.tar.gz";
const std::string kNotFound = "Flash Player não encontrado";
// The order is part of what is checked, because boxes are answered by index: 0 downloads, 1 opens
// the picker, 2 cancels. The failure buttons below keep the same positions, with 0 as another try.
const std::vector<std::string> kNotFoundButtons = {"Baixar o Flash Player", "Escolher…",
                                                   "Cancelar"};
const std::vector<std::string> kFailureButtons = {"Tentar de novo", "Escolher…", "Cancelar"};

// The profile is copied before its download is filled in, so the shared Linux profile stays as it
// was for other tests. An empty help address leaves the "Ajuda" button out of the boxes.
ProjectorProfile linuxWithDownload(const std::string& url, const std::string& help = "") {
  ProjectorProfile profile = kLinuxProjectorProfile;
  profile.download = {.url = url, .sha256 = kHash, .helpUrl = help};
  return profile;
}

// A download outcome and the message it must produce. For the server's answers, detail is the code
// that appears in the message, as in "(código 404)".
struct FailureCase {
  DownloadOutcome outcome;
  std::string detail;
  std::string message;
};

// Every test gets its own fixture, and so its own platform. By default the download succeeds and
// the program keeps running, and a test replaces just the part it is about.
class Download : public ::testing::Test {
 protected:
  Download() {
    ::velquarin::testing::runAsX86_64(platform);
    platform.arguments = {"/usr/bin/velquarin-launcher"};
    platform.bundle = "/usr/bin/velquarin-launcher";
    platform.userFolders[UserFolder::home] = "/home/u";
    platform.userFolders[UserFolder::data] = kData;
    // A process that is still running counts as a successful start, after which the path is
    // remembered. Tests of a failed start return an ended process instead.
    platform.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) {
      ProcessRun run;
      run.end = ProcessRun::End::stillRunning;
      return run;
    };
    // What arrives is an x86-64 projector, saved without the execute bit.
    platform.onDownload = [this](const DownloadRequest& request) {
      platform.existingPaths.insert(request.destination);
      platform.fileKinds[request.destination] = FileKind::regularFile;
      platform.fileStarts[request.destination] = arriving;
      return DownloadResult{.outcome = DownloadOutcome::downloaded, .detail = {}};
    };
  }

  // Answers are button indexes, used one per box in the order the boxes appear. Once they run out,
  // each further box is cancelled, which keeps a flow that shows its box again from going round
  // forever. With {0}, the first box starts the download and a failure box after it is cancelled.
  void answerBoxes(std::vector<std::size_t> answers) {
    platform.onAlertWithButtons = [answers,
                                   next = std::size_t{0}](const AlertRequest& box) mutable {
      return next < answers.size() ? answers[next++] : box.cancelButton;
    };
  }

  // The entire path from looking for a projector to starting it, as one call. Handlers, answers
  // and files must be set before it, since everything happens inside.
  void run(const ProjectorProfile& profile) {
    startProjector(platform, profile, locateProjector(platform, profile), kTarget);
  }

  // The download fails so; its box, then Cancelar: nothing started or kept.
  static void expectFailureBox(const FailureCase& failure) {
    RecordingPlatform p;
    ::velquarin::testing::runAsX86_64(p);
    p.userFolders[UserFolder::home] = "/home/u";
    p.userFolders[UserFolder::data] = kData;
    p.onDownload = [&failure](const DownloadRequest&) {
      return DownloadResult{.outcome = failure.outcome, .detail = failure.detail};
    };
    // The download, then Cancelar.
    p.onAlertWithButtons = [](const AlertRequest& box) {
      return box.messageText == kNotFound ? std::size_t{0} : box.cancelButton;
    };
    const ProjectorProfile profile = linuxWithDownload(kElfUrl);
    startProjector(p, profile, locateProjector(p, profile), kTarget);

    // Two boxes are expected, the offer and then the failure. The second one is indexed below, so
    // the helper must leave here if it is absent.
    ASSERT_EQ(p.alertsWithButtons.size(), 2U) << failure.message;
    const AlertRequest& box = p.alertsWithButtons[1];
    EXPECT_EQ(box.messageText, failure.message);
    EXPECT_FALSE(box.informativeText.empty()) << failure.message;
    EXPECT_EQ(box.buttons, kFailureButtons) << failure.message;
    EXPECT_EQ(box.defaultButton, 0U);
    EXPECT_EQ(box.cancelButton, 2U);
    EXPECT_TRUE(p.processRuns.empty()) << failure.message;
    EXPECT_FALSE(p.defaults.contains(std::string(kProjectorPathKey))) << failure.message;
    // Cancelling has to close the launcher as its last act, with nothing recorded after it.
    EXPECT_EQ(p.calls.back(), "terminate");
  }

  // An absent key gives nullopt, which keeps "nothing stored" distinct from a stored empty path.
  std::optional<std::string> remembered() const {
    const auto found = platform.defaults.find(std::string(kProjectorPathKey));
    if (found == platform.defaults.end()) return std::nullopt;
    return found->second;
  }

  RecordingPlatform platform;
  // Initialised before the constructor's body runs, so each test starts with a program that the
  // Linux profile accepts.
  std::string arriving = x86_64Program();
};

// No answers are set here, so what follows the first box is left open and just that box is
// examined. The count of open panels shows that the picker did not come up by itself.
TEST_F(Download, NotFoundBoxComesFirstWithTheDownloadAsItsDefault) {
  run(linuxWithDownload(kElfUrl));

  EXPECT_EQ(platform.count("runOpenPanel"), 0U);
  ASSERT_FALSE(platform.alertsWithButtons.empty());
  const AlertRequest& box = platform.alertsWithButtons.front();
  EXPECT_EQ(box.messageText, kNotFound);
  EXPECT_EQ(box.buttons, kNotFoundButtons);
  EXPECT_EQ(box.defaultButton, 0U);
  EXPECT_EQ(box.cancelButton, 2U);
}

TEST_F(Download, TheRequestIsTheBuildsAddressAndHashWithTheWindowsTexts) {
  answerBoxes({0});
  run(linuxWithDownload(kElfUrl));

  ASSERT_EQ(platform.downloads.size(), 1U);
  const DownloadRequest& request = platform.downloads[0];
  EXPECT_EQ(request.url, kElfUrl);
  EXPECT_EQ(request.sha256, kHash);
  EXPECT_EQ(request.destination, kProjector);
  // The limit is 256 shifted left by 20 bits, or 268,435,456 bytes. The shift is done in 64 bits,
  // as the field's values are.
  EXPECT_EQ(request.mostBytes, std::uint64_t{256} << 20);
  EXPECT_EQ(request.windowTitle, "Baixando o Flash Player");
  EXPECT_EQ(request.cancelButton, "Cancelar");
  // The text is produced by a call on the next line, and calling an empty function would throw.
  ASSERT_TRUE(request.progressText);
  EXPECT_EQ(request.progressText(3'200'000, 16'400'000), "3,2 de 16,4 MB");
}

TEST_F(Download, DownloadedProgramIsMadeRunnableStartedOnTheTargetThenRemembered) {
  answerBoxes({0});
  run(linuxWithDownload(kElfUrl));

  ASSERT_EQ(platform.processRuns.size(), 1U);
  EXPECT_EQ(platform.processRuns[0].launchPath, kProjector);
  EXPECT_EQ(platform.processRuns[0].arguments, std::vector<std::string>{kTarget});
  EXPECT_EQ(remembered(), kProjector);
  // Only the not-found box: no question about the execute bit.
  EXPECT_EQ(platform.alertsWithButtons.size(), 1U);
  // Gives the position of a call's first occurrence, or the number of calls if it never happened.
  // A call absent from the left side therefore fails its comparison. The stored path, which stands
  // only on the right, has its presence proved by remembered() above.
  const auto at = [this](const std::string& call) {
    return std::find(platform.calls.begin(), platform.calls.end(), call) - platform.calls.begin();
  };
  EXPECT_LT(at("makeExecutableForOwner " + kProjector), at("runProcess " + kProjector));
  // Remembering comes after the start, so a program that fails to start never becomes the stored
  // choice.
  EXPECT_LT(at("runProcess " + kProjector), at("setStringForKey FlashProjectorPath " + kProjector));
}

// The archive's name comes from the address, so it is saved beside where the projector will be.
// The listing puts a notice first and the program second, which makes the wanted entry number 1,
// counted from 0. That number is expected in the extraction call, so simply taking the first entry
// would fail.
TEST_F(Download, DownloadedArchiveIsExtractedBesideItAndRemoved) {
  platform.archives[kArchive] = {
      .status = ArchiveListing::Status::listed,
      .entries = {{.path = "LGPL/notice.txt", .type = ArchiveEntry::Type::regularFile, .size = 9},
                  {.path = "flashplayer", .type = ArchiveEntry::Type::regularFile, .size = 99}}};
  // These are the bytes the extracted file will have. They must pass as an x86-64 program, or the
  // start would be refused after extraction.
  platform.archiveContents[kArchive] = x86_64Program();
  answerBoxes({0});
  run(linuxWithDownload(kTarUrl));

  ASSERT_EQ(platform.downloads.size(), 1U);
  EXPECT_EQ(platform.downloads[0].destination, kArchive);
  EXPECT_EQ(platform.count("extractArchiveEntry " + kArchive + " 1 " + kProjector), 1U);
  EXPECT_EQ(platform.count("removeFile " + kArchive), 1U);
  ASSERT_EQ(platform.processRuns.size(), 1U);
  EXPECT_EQ(platform.processRuns[0].launchPath, kProjector);
  EXPECT_EQ(remembered(), kProjector);
}

// The listing is readable but holds no entry that serves as a projector. The archive still has to
// be removed, and the user gets the ordinary failure buttons, so another try or the picker remains
// possible. The single answer starts the download, and the second box is cancelled by default.
TEST_F(Download, AnArchiveWithoutAProjectorIsRemovedAndSaidToBeUnusable) {
  platform.archives[kArchive] = {
      .status = ArchiveListing::Status::listed,
      .entries = {{.path = "readme", .type = ArchiveEntry::Type::regularFile, .size = 9}}};
  answerBoxes({0});
  run(linuxWithDownload(kTarUrl));

  EXPECT_EQ(platform.count("removeFile " + kArchive), 1U);
  EXPECT_TRUE(platform.processRuns.empty());
  ASSERT_EQ(platform.alertsWithButtons.size(), 2U);
  EXPECT_EQ(platform.alertsWithButtons[1].messageText,
            "O Flash Player baixado não pode ser usado neste computador.");
  EXPECT_EQ(platform.alertsWithButtons[1].buttons, kFailureButtons);
}

// The cancelled outcome is not in this table because it shows no failure box and has a test of its
// own. The folder case shows the path with ~ for the home folder. The missing downloader's detail
// is left out of its message, since it belongs in the longer text below it.
TEST_F(Download, EachFailureIsABoxOfItsOwnOfferingAnotherTryThePickerOrCancel) {
  const std::vector<FailureCase> cases = {
      {DownloadOutcome::noConnection, "", "Não foi possível conectar ao servidor do Flash Player."},
      {DownloadOutcome::notSecure, "",
       "A conexão com o servidor do Flash Player não é segura, e nada foi baixado."},
      {DownloadOutcome::proxyNeedsPassword, "", "O proxy da rede pede usuário e senha."},
      {DownloadOutcome::notOnServer, "404",
       "O Flash Player não foi encontrado no servidor (código 404)."},
      {DownloadOutcome::serverFailed, "503",
       "O servidor do Flash Player não está disponível agora (código 503)."},
      {DownloadOutcome::tooSlow, "",
       "O download do Flash Player parou: nada chegou por muito tempo."},
      {DownloadOutcome::interrupted, "", "A conexão caiu no meio do download do Flash Player."},
      {DownloadOutcome::diskFull, "", "Não há espaço livre no disco para o Flash Player."},
      {DownloadOutcome::notExpected, "",
       "O arquivo baixado não é o esperado, por isso foi apagado."},
      {DownloadOutcome::tooLarge, "",
       "O arquivo baixado é muito maior que o Flash Player, por isso foi apagado."},
      {DownloadOutcome::folderNotWritable, "",
       "Não foi possível gravar o Flash Player em ~/.local/share/velquarin/player."},
      {DownloadOutcome::downloaderMissing, "libcurl4",
       "Falta a este computador o que é preciso para baixar o Flash Player."},
      {DownloadOutcome::failed, "", "Não foi possível baixar o Flash Player."},
  };
  for (const FailureCase& failure : cases) expectFailureBox(failure);
}

TEST_F(Download, MissingDownloaderNamesThePackage) {
  platform.onDownload = [](const DownloadRequest&) {
    return DownloadResult{.outcome = DownloadOutcome::downloaderMissing, .detail = "libcurl4"};
  };
  // Index 0 starts the download and index 2 cancels the failure box. The package name has to
  // travel from the result's detail into the advice.
  answerBoxes({0, 2});
  run(linuxWithDownload(kElfUrl));
  ASSERT_EQ(platform.alertsWithButtons.size(), 2U);
  EXPECT_NE(platform.alertsWithButtons[1].informativeText.find("Instale o pacote libcurl4"),
            std::string::npos);
}

TEST_F(Download, TryAgainDownloadsOnceMoreAndStarts) {
  int tries = 0;
  // The fixture's handler is copied before it is replaced, since the new one needs it for the
  // second try. The first try reports tooSlow without registering a file; the second delivers the
  // usual program.
  auto arrives = platform.onDownload;
  platform.onDownload = [&tries, arrives](const DownloadRequest& request) {
    if (++tries == 1) return DownloadResult{.outcome = DownloadOutcome::tooSlow, .detail = {}};
    return arrives(request);
  };
  // The first 0 is the download in the not-found box, the second is "Tentar de novo" in the
  // failure box. Both are index 0 because the two boxes keep the same layout.
  answerBoxes({0, 0});
  run(linuxWithDownload(kElfUrl));

  EXPECT_EQ(platform.downloads.size(), 2U);
  ASSERT_EQ(platform.processRuns.size(), 1U);
  EXPECT_EQ(remembered(), kProjector);
}

TEST_F(Download, ChooseAfterAFailureOpensThePickerAndCancellingItReturnsToTheOffer) {
  platform.onDownload = [](const DownloadRequest&) {
    return DownloadResult{.outcome = DownloadOutcome::noConnection, .detail = {}};
  };
  // Traced through: 0 downloads and fails, 1 in the failure box opens the picker, which ends
  // without a choice, and 2 cancels the box that follows. That third box is the original offer,
  // not the failure again.
  answerBoxes({0, 1, 2});
  run(linuxWithDownload(kElfUrl));

  EXPECT_EQ(platform.count("runOpenPanel"), 1U);
  ASSERT_EQ(platform.alertsWithButtons.size(), 3U);
  EXPECT_EQ(platform.alertsWithButtons[2].messageText, kNotFound);
  EXPECT_EQ(platform.alertsWithButtons[2].buttons, kNotFoundButtons);
  EXPECT_EQ(platform.calls.back(), "terminate");
}

// Cancelling is the user's own decision, so it is not reported as a failure. The one box counted
// is the offer that came before the download, and the launcher then closes.
TEST_F(Download, CancelInTheProgressWindowEndsQuietly) {
  platform.onDownload = [](const DownloadRequest&) {
    return DownloadResult{.outcome = DownloadOutcome::cancelled, .detail = {}};
  };
  answerBoxes({0});
  run(linuxWithDownload(kElfUrl));

  EXPECT_EQ(platform.alertsWithButtons.size(), 1U);
  EXPECT_TRUE(platform.alerts.empty());
  EXPECT_TRUE(platform.processRuns.empty());
  EXPECT_EQ(platform.calls.back(), "terminate");
}

TEST_F(Download, AFileTheChecksRefuseIsNotStartedNorRemembered) {
  // The download itself succeeds here; the refusal comes from judging the file afterwards. A
  // Windows program under the Linux profile has to be deleted, so that it is not left in the
  // player folder as if it were usable.
  arriving = peStart(0x014c);
  answerBoxes({0});
  run(linuxWithDownload(kElfUrl));

  EXPECT_TRUE(platform.processRuns.empty());
  EXPECT_FALSE(remembered());
  EXPECT_EQ(platform.count("removeFile " + kProjector), 1U);
  ASSERT_EQ(platform.alertsWithButtons.size(), 2U);
  const AlertRequest& box = platform.alertsWithButtons[1];
  EXPECT_EQ(box.messageText, "O Flash Player baixado não pode ser usado neste computador.");
  // Searching backwards from position 0 can match nowhere but at the start, so this asks whether
  // the text begins with the sentence. Advice may follow it.
  EXPECT_EQ(box.informativeText.rfind("Este é um programa para Windows.", 0), 0U);
}

// The file passes the checks but the process ends with code 1. It is run once, and the path is not
// stored, so the next launch does not begin with a program known to fail.
TEST_F(Download, ADownloadedProjectorThatFailsToStartIsNotRemembered) {
  platform.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) {
    return ::velquarin::testing::ended(ProcessRun::End::exited, 1, "libgtk-x11-2.0.so.0\n");
  };
  answerBoxes({0});
  run(linuxWithDownload(kElfUrl));

  EXPECT_EQ(platform.processRuns.size(), 1U);
  EXPECT_FALSE(remembered());
}

// With a help address, "Ajuda" takes index 2 and "Cancelar" moves to 3. Opening the page does not
// settle the question, so the same box is shown again: two offers and two failure boxes make four.
// One download in total shows that help after a failure does not start another.
TEST_F(Download, HelpIsInEveryBoxAboutTheProjectorBeforeCancelAndLeavesTheBoxUp) {
  platform.onDownload = [](const DownloadRequest&) {
    return DownloadResult{.outcome = DownloadOutcome::notExpected, .detail = {}};
  };
  // Not found: Ajuda, then the download; its failure: Ajuda, then Cancelar.
  answerBoxes({2, 0, 2, 3});
  run(linuxWithDownload(kElfUrl, kHelp));

  EXPECT_EQ(platform.openedWebPages, (std::vector<std::string>{kHelp, kHelp}));
  ASSERT_EQ(platform.alertsWithButtons.size(), 4U);
  const std::vector<std::string> notFound = {"Baixar o Flash Player", "Escolher…", "Ajuda",
                                             "Cancelar"};
  const std::vector<std::string> failure = {"Tentar de novo", "Escolher…", "Ajuda", "Cancelar"};
  EXPECT_EQ(platform.alertsWithButtons[0].buttons, notFound);
  EXPECT_EQ(platform.alertsWithButtons[1].buttons, notFound);
  EXPECT_EQ(platform.alertsWithButtons[1].cancelButton, 3U);
  EXPECT_EQ(platform.alertsWithButtons[2].buttons, failure);
  EXPECT_EQ(platform.alertsWithButtons[3].buttons, failure);
  EXPECT_EQ(platform.downloads.size(), 1U);
}

// When the page can't be opened, the address is written out for the user to open by hand. That
// notice is a plain alert, recorded apart from the boxes with buttons. The box that offered help
// is then shown again and cancelled with index 3.
TEST_F(Download, HelpPageThatCannotOpenIsNamedInABox) {
  platform.canOpenWebPage = false;
  answerBoxes({2, 3});
  run(linuxWithDownload(kElfUrl, kHelp));

  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].informativeText, "Abra-a no navegador: " + kHelp);
}

// An empty download address means that no download is offered, yet help still applies. The
// projector is found in ~/.local/bin, so the first box is about the failed start and not a missing
// program.
TEST_F(Download, HelpWithoutADownloadJoinsTheFailedStartBox) {
  ProjectorProfile profile = kLinuxProjectorProfile;
  profile.download = {.url = "", .sha256 = "", .helpUrl = kHelp};
  ::velquarin::testing::addFile(platform, "/home/u/.local/bin/flashplayer", x86_64Program());
  platform.onRunProcess = [](const RecordingPlatform::ProcessRunCall&) {
    return ::velquarin::testing::ended(ProcessRun::End::exited, 1, "falhou\n");
  };
  // Ajuda, then OK.
  answerBoxes({1, 2});
  run(profile);

  ASSERT_EQ(platform.alertsWithButtons.size(), 2U);
  const AlertRequest& box = platform.alertsWithButtons[0];
  EXPECT_EQ(box.messageText, "Não foi possível abrir o Flash Player");
  // Before the box's own cancel button, as in every box.
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"Escolher outro…", "Ajuda", "OK"}));
  EXPECT_EQ(box.defaultButton, 0U);
  EXPECT_EQ(box.cancelButton, 2U);
  EXPECT_EQ(platform.count("runOpenPanel"), 0U);
  EXPECT_EQ(platform.openedWebPages, std::vector<std::string>{kHelp});
  EXPECT_TRUE(platform.downloads.empty());
}

// The picked file begins with FWS, the signature of an uncompressed SWF movie, so it is content to
// be played and not a player. The refusal box puts the download between choosing again and
// cancelling.
TEST_F(Download, ARefusedPickOffersTheDownloadToo) {
  ::velquarin::testing::addFile(platform, "/home/u/Downloads/jogo.swf", "FWS\x0a");
  platform.onOpenPanel = [](const OpenPanelRequest&) {
    return OpenPanelResponse{1, {"/home/u/Downloads/jogo.swf"}};
  };
  // Not found: Escolher…; the refusal: Baixar o Flash Player.
  answerBoxes({1, 1});
  run(linuxWithDownload(kElfUrl));

  ASSERT_GE(platform.alertsWithButtons.size(), 2U);
  EXPECT_EQ(platform.alertsWithButtons[1].buttons,
            (std::vector<std::string>{"Escolher outro…", "Baixar o Flash Player", "Cancelar"}));
  EXPECT_EQ(platform.downloads.size(), 1U);
  EXPECT_EQ(platform.processRuns.size(), 1U);
}

// Without a data folder there is no destination to derive, so the attempt must end before the
// platform is asked to download. The message speaks of the personal folder because there is no
// path to show.
TEST_F(Download, NoDataFolderSaysSoWithoutDownloading) {
  platform.userFolders.erase(UserFolder::data);
  answerBoxes({0, 2});
  run(linuxWithDownload(kElfUrl));

  EXPECT_TRUE(platform.downloads.empty());
  ASSERT_EQ(platform.alertsWithButtons.size(), 2U);
  EXPECT_EQ(platform.alertsWithButtons[1].messageText,
            "Não foi possível gravar o Flash Player em sua pasta pessoal.");
}

// The fixture sets no localData folder, so the destination follows from the launcher's own path:
// the part up to Velquarin is kept and Launcher gives way to player. The file name comes from the
// end of the address.
TEST_F(Download, WindowsKeepsTheExeInThePlayerFolderUnderItsName) {
  ProjectorProfile profile = kWindowsProjectorProfile;
  profile.download = {.url = "https://dl.sorvanta.com.br/flash/flashplayer_32_sa.exe",
                      .sha256 = kHash,
                      .helpUrl = ""};
  platform.bundle = R"(C:\Users\u\AppData\Local\Programs\Velquarin\Launcher\Launcher.exe)";
  // The default bytes are a Linux program, which the Windows profile would not accept, so a PE
  // start has to arrive instead.
  arriving = peStart(0x014c);
  answerBoxes({0});
  run(profile);

  const std::string expected =
      R"(C:\Users\u\AppData\Local\Programs\Velquarin\player\flashplayer_32_sa.exe)";
  ASSERT_EQ(platform.downloads.size(), 1U);
  EXPECT_EQ(platform.downloads[0].destination, expected);
  ASSERT_EQ(platform.processRuns.size(), 1U);
  EXPECT_EQ(platform.processRuns[0].launchPath, expected);
  EXPECT_EQ(remembered(), expected);
}

// A megabyte is 1,000,000 bytes, rounded to the nearest tenth with a half going up: 16,449,999
// gives 16,4 and 16,450,000 gives 16,5. Likewise 49,999 stays at 0,0. An unknown total leaves out
// the "de" part, and thousands get no separator, as in 1234,6.
TEST(DownloadProgressText, WritesMegabytesWithADecimalComma) {
  EXPECT_EQ(downloadProgressText(3'200'000, 16'400'000), "3,2 de 16,4 MB");
  EXPECT_EQ(downloadProgressText(0, 16'449'999), "0,0 de 16,4 MB");
  EXPECT_EQ(downloadProgressText(16'450'000, 16'450'000), "16,5 de 16,5 MB");
  EXPECT_EQ(downloadProgressText(1'234'567'890, std::nullopt), "1234,6 MB");
  EXPECT_EQ(downloadProgressText(49'999, std::nullopt), "0,0 MB");
}

// This name becomes the file's name in the player folder. Just the part after the last slash is
// kept, so a port in the address does no harm and a double ending such as .tar.gz stays whole.
TEST(DownloadFileName, IsTheLastPartOfThePath) {
  EXPECT_EQ(downloadFileName("https://a.example/x/flashplayer_32_sa.exe"), "flashplayer_32_sa.exe");
  EXPECT_EQ(downloadFileName("http://127.0.0.1:8000/f.tar.gz"), "f.tar.gz");
}

}  // namespace
}  // namespace velquarin
