// What the user reads about a Linux projector that did not start: the package of a missing
// library for this distribution, the launcher's own sentences, the log's place.
#include "projector/linux_start_failure.hpp"

#include <gtest/gtest.h>

#include <string>

#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::ended;
using Distribution = LinuxDistribution;

// The sample texts mix quoted and bare values, lines in different orders and absent keys, so the
// parser has to look keys up by name and strip quotes. Debian and its relatives come back as one
// of two values because package names differ between them: debianBeforeT64 for the older releases
// and debianT64 for the newer.
TEST(LinuxStartFailure, TellsTheDistributionFromOsRelease) {
  struct Case {
    const char* what;
    const char* osRelease;
    Distribution expected;
  };
  // Debian 12 and Ubuntu 22.04 fall before the split, Debian 13 and Ubuntu 24.04 after it. Debian
  // testing carries no VERSION_ID and still counts as new. Mint numbers its releases on its own
  // scale, so 21.3 and 22 say nothing by Debian's or Ubuntu's measure; UBUNTU_CODENAME tells them
  // apart, jammy being old and noble new. The someos row has neither a known ID nor a codename,
  // and its 7 must not be read as an old Debian, so the answer is unknown rather than a guess.
  const Case cases[] = {
      {"Debian 12",
       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\nID=debian\n",
       Distribution::debianBeforeT64},
      {"Debian 13", "ID=debian\nVERSION_ID=\"13\"\nVERSION_CODENAME=trixie\n",
       Distribution::debianT64},
      {"Debian testing", "ID=debian\nVERSION_CODENAME=forky\n", Distribution::debianT64},
      {"Ubuntu 22.04", "ID=ubuntu\nID_LIKE=debian\nVERSION_ID=\"22.04\"\n",
       Distribution::debianBeforeT64},
      {"Ubuntu 24.04", "ID=ubuntu\nID_LIKE=debian\nVERSION_ID=\"24.04\"\n",
       Distribution::debianT64},
      {"Mint 21",
       "ID=linuxmint\nID_LIKE=\"ubuntu debian\"\nVERSION_ID=\"21.3\"\nUBUNTU_CODENAME=jammy\n",
       Distribution::debianBeforeT64},
      {"Mint 22",
       "ID=linuxmint\nID_LIKE=\"ubuntu debian\"\nVERSION_ID=\"22\"\nUBUNTU_CODENAME=noble\n",
       Distribution::debianT64},
      {"a Debian relative of unknown age", "ID=someos\nID_LIKE=debian\nVERSION_ID=7\n",
       Distribution::unknown},
      {"Fedora", "NAME=\"Fedora Linux\"\nID=fedora\nVERSION_ID=40\n", Distribution::fedora},
      {"Rocky", "ID=\"rocky\"\nID_LIKE=\"rhel centos fedora\"\n", Distribution::fedora},
      {"Arch", "ID=arch\n", Distribution::arch},
      {"SteamOS", "ID=steamos\nID_LIKE=arch\n", Distribution::arch},
      {"openSUSE Tumbleweed", "ID=\"opensuse-tumbleweed\"\nID_LIKE=\"opensuse suse\"\n",
       Distribution::opensuse},
      {"Alpine", "ID=alpine\n", Distribution::unknown},
      {"nothing", "", Distribution::unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(identifyDistribution(c.osRelease), c.expected) << c.what;
}

// A command comes back when both the library and the distribution are known. If either is not, the
// result is nullopt and not an empty string, which lets the caller fall back to other words.
TEST(LinuxStartFailure, NamesThePackageOfEachLibraryAProjectorNeeds) {
  struct Case {
    const char* soname;
    Distribution distribution;
    std::optional<std::string> expected;
  };
  // The t64 ending can't be added by rule: on debianT64 libgtk2.0-0, libxt6 and libasound2 take
  // it, while libnss3 stays as it is. Two sonames can also share a package, as libgtk-x11-2.0.so.0
  // and libgdk-x11-2.0.so.0 do.
  const Case cases[] = {
      {"libgtk-x11-2.0.so.0", Distribution::debianT64, "sudo apt install libgtk2.0-0t64"},
      {"libgtk-x11-2.0.so.0", Distribution::debianBeforeT64, "sudo apt install libgtk2.0-0"},
      {"libgtk-x11-2.0.so.0", Distribution::fedora, "sudo dnf install gtk2"},
      {"libgtk-x11-2.0.so.0", Distribution::arch, "sudo pacman -S gtk2"},
      {"libgtk-x11-2.0.so.0", Distribution::opensuse, "sudo zypper install libgtk-2_0-0"},
      {"libgdk-x11-2.0.so.0", Distribution::debianT64, "sudo apt install libgtk2.0-0t64"},
      {"libnss3.so", Distribution::debianT64, "sudo apt install libnss3"},
      {"libnssutil3.so", Distribution::fedora, "sudo dnf install nss-util"},
      {"libnspr4.so", Distribution::opensuse, "sudo zypper install mozilla-nspr"},
      {"libGL.so.1", Distribution::debianBeforeT64, "sudo apt install libgl1"},
      {"libXt.so.6", Distribution::debianT64, "sudo apt install libxt6t64"},
      {"libasound.so.2", Distribution::debianT64, "sudo apt install libasound2t64"},
      {"libasound.so.2", Distribution::arch, "sudo pacman -S alsa-lib"},
      {"libfoo.so.1", Distribution::debianT64, std::nullopt},
      {"libgtk-x11-2.0.so.0", Distribution::unknown, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(installCommand(c.soname, c.distribution), c.expected) << c.soname;
  }
}

// The dynamic loader puts the program's name and "error while loading shared libraries" before the
// soname, whereas a failed dlopen may print a line that starts with the soname itself. Both have
// to give the same bare name.
TEST(LinuxStartFailure, FindsTheLibraryTheLoaderOrADlopenMisses) {
  struct Case {
    const char* text;
    std::optional<std::string> soname;
  };
  // In the third text two libraries are missing: the first one reported wins, and its directory is
  // cut off, so /usr/lib/libGL.so.1 becomes libGL.so.1, the form the package lookup takes.
  const Case cases[] = {
      {"./flashplayer: error while loading shared libraries: libgtk-x11-2.0.so.0: cannot open "
       "shared object file: No such file or directory\n",
       "libgtk-x11-2.0.so.0"},
      {"Gtk-Message: x\nlibnss3.so: cannot open shared object file: No such file or directory\n",
       "libnss3.so"},
      {"flashplayer: /usr/lib/libGL.so.1: cannot open shared object file: x\nlibXt.so.6: cannot "
       "open shared object file\n",
       "libGL.so.1"},
      {"Segmentation fault\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<MissingLibrary> found = findMissingLibrary(c.text);
    // The soname is lifted out of the result so that a text with no missing library compares as
    // nullopt against nullopt.
    EXPECT_EQ(found ? std::optional<std::string>(found->soname) : std::nullopt, c.soname) << c.text;
  }
}

// The expected texts also fix which explanation wins when several could apply: a known install
// command comes before the program's own output, and that output comes before a bare exit code,
// except that 127 without a loader line gets a sentence of its own above the output.
TEST(LinuxStartFailure, SaysWhatWentWrongInItsOwnWords) {
  // Kept without a final newline because it serves twice: with "\n" added it is the program's
  // output, and as it stands it is the text expected where no install command is known. The
  // trailing newline must therefore be trimmed.
  const std::string loaderLine =
      "flashplayer: error while loading shared libraries: libgtk-x11-2.0.so.0: cannot open "
      "shared object file: No such file or directory";
  const std::string unknownLine =
      "flashplayer: error while loading shared libraries: libfoo.so.3: cannot open shared object "
      "file: No such file or directory";
  struct Case {
    const char* what;
    ProcessRun run;
    Distribution distribution;
    std::optional<std::string> expected;
  };
  using End = ProcessRun::End;
  // On Linux, starting a program whose interpreter is absent fails with "No such file or
  // directory" even though the program file is there. Shown as it is, that message would mislead,
  // so interpreterMissing has to replace it with the launcher's own sentence.
  ProcessRun noLoader;
  noLoader.end = End::launchFailed;
  noLoader.startProblem = ProcessRun::StartProblem::interpreterMissing;
  noLoader.launchError = "/x/flashplayer: No such file or directory";
  // startProblem keeps its default value here, so launchError is the one explanation left and must
  // reach the user unchanged.
  ProcessRun unknownProblem;
  unknownProblem.end = End::launchFailed;
  unknownProblem.launchError = "/x/flashplayer: Too many levels of symbolic links";
  // The run printed nothing, so the text falls back to the exit code, and the log's place follows
  // after a blank line.
  ProcessRun logged = ended(End::exited, 1, "");
  logged.outputLog = "~/.local/state/velquarin/projector.log";
  // The same loader line gives an install command on debianT64 but comes back raw on an unknown
  // distribution, and so does a line naming libfoo.so.3 even where the distribution is known. For
  // 127 with other output, the sentence about the code comes first and the output below it, since
  // a shell also uses 127 for a command it can't find.
  const Case cases[] = {
      {"still running", ended(End::stillRunning, 0, ""), Distribution::debianT64, std::nullopt},
      {"a missing library on Ubuntu 24.04", ended(End::exited, 127, loaderLine + "\n"),
       Distribution::debianT64,
       "Falta a biblioteca libgtk-x11-2.0.so.0. Para instalá-la, abra um terminal e digite:\n"
       "sudo apt install libgtk2.0-0t64"},
      {"a missing library elsewhere", ended(End::exited, 127, loaderLine + "\n"),
       Distribution::unknown, loaderLine},
      {"a library not in the table", ended(End::exited, 127, unknownLine), Distribution::debianT64,
       unknownLine},
      {"127 otherwise", ended(End::exited, 127, "sh: 1: zenity: not found\n"), Distribution::arch,
       "flashplayer não encontrou um programa ou uma biblioteca de que precisa (código 127).\n"
       "sh: 1: zenity: not found"},
      {"126", ended(End::exited, 126, ""), Distribution::arch,
       "flashplayer foi encontrado, mas não pôde ser executado (código 126)."},
      {"another status", ended(End::exited, 3, "last words\n"), Distribution::arch, "last words"},
      {"no loader", noLoader, Distribution::arch,
       "O sistema não encontrou o carregador de que flashplayer precisa para rodar. Ele pode ser "
       "um programa de 32 bits, sem o suporte a 32 bits instalado, ou de outro sistema."},
      {"a reason the launcher has no words for", unknownProblem, Distribution::arch,
       "/x/flashplayer: Too many levels of symbolic links"},
      {"with its log", logged, Distribution::arch,
       "flashplayer terminou com o código 1.\n\nO registro do Flash Player está em "
       "~/.local/state/velquarin/projector.log."},
  };
  for (const Case& c : cases) {
    // nullopt, as in the still running row, means there is no failure to report, which differs
    // from a failure with an empty text.
    EXPECT_EQ(describeLinuxFailedStart(c.run, "flashplayer", c.distribution), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace velquarin
