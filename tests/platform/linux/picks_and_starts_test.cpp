// The Linux layer's part in picks that hold and one game per click, on real folders: where a pick
// counts as passing, its copy, and the record of the last projector started.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/linux/passing_places.hpp"
#include "platform/linux/program_copy.hpp"
#include "platform/linux/start_record.hpp"
#include "platform/plain/start_record_text.hpp"
#include "scratch_folder.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::readFile;
using ::velquarin::testing::ScratchFolder;
using namespace std::chrono_literals;

std::size_t entriesIn(const std::filesystem::path& folder) {
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  return entries;
}

// The record's line, as the launcher writes it, for a process with this start.
std::string recordLine(const std::string& target, std::uint64_t startTicks) {
  timespec now{};
  (void)::clock_gettime(CLOCK_BOOTTIME, &now);
  const std::uint64_t recordedAtMs = static_cast<std::uint64_t>(now.tv_sec) * 1000U;
  std::array<char, 128> line{};
  (void)std::snprintf(line.data(), line.size(), "%016llx %d %llu %llu\n",
                      static_cast<unsigned long long>(targetDigest(target)), ::getpid(),
                      static_cast<unsigned long long>(startTicks),
                      static_cast<unsigned long long>(recordedAtMs));
  return line.data();
}

TEST(PassingPlaces, DownloadsComesFromUserDirsAndTheTemporaryFolderHoldingHomeDoesNotCount) {
  const ScratchFolder scratch;
  const std::string home = (scratch / "home").string();
  const std::string config = home + "/.config";
  std::filesystem::create_directories(config);
  EXPECT_EQ(downloadsFolder(config, home), home + "/Downloads") << "without user-dirs.dirs";
  (void)scratch.file("home/.config/user-dirs.dirs",
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_DOWNLOAD_DIR=\"$HOME/Baixados\"\n");
  EXPECT_EQ(downloadsFolder(config, home), home + "/Baixados");
  EXPECT_EQ(downloadsFolder(config, ""), "") << "no home, no downloads";

  (void)scratch.file("home/Baixados/flashplayer", "x");
  (void)scratch.file("home/jogos/flashplayer", "x");
  const std::vector<std::string> folders = passingFolders(home + "/Baixados", home);
  EXPECT_TRUE(isInPassingPlace(home + "/Baixados/flashplayer", folders));
  // A link into Downloads is read where it leads.
  std::filesystem::create_symlink(home + "/Baixados", home + "/atalho");
  EXPECT_TRUE(isInPassingPlace(home + "/atalho/flashplayer", folders));
  // The scratch folder lies in the temporary folder, as does this home: there, the home's files
  // are the user's own and stay where they are.
  EXPECT_FALSE(isInPassingPlace(home + "/jogos/flashplayer", folders));
  EXPECT_FALSE(isInPassingPlace(home + "/nada", folders)) << "nothing there";
}

TEST(ProgramCopy, WritesAProgramForTheUserAndLeavesNothingWhenItCannot) {
  const ScratchFolder scratch;
  const std::string source = scratch
                                 .file("Downloads/flashplayer",
                                       "\x7f"
                                       "ELF bytes")
                                 .string();
  const std::string destination = (scratch / "data/velquarin/player/flashplayer").string();
  ASSERT_TRUE(copyProgramForUser(source, destination));
  EXPECT_EQ(readFile(destination),
            "\x7f"
            "ELF bytes");
  struct stat status {};
  ASSERT_EQ(::stat(destination.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777U, 0755U);
  ASSERT_EQ(::stat((scratch / "data/velquarin").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777U, 0700U) << "a folder made for the user alone";

  EXPECT_FALSE(copyProgramForUser((scratch / "Downloads").string(), destination)) << "a folder";
  EXPECT_FALSE(copyProgramForUser(source, "relative/flashplayer"));
  EXPECT_EQ(readFile(destination),
            "\x7f"
            "ELF bytes")
      << "the last copy kept";
  EXPECT_EQ(entriesIn(scratch / "data/velquarin/player"), 1U) << "no temporary file left";
}

TEST(StartRecord, ARunningStartForTheSameTargetHoldsTheNextBackAndAReusedPidDoesNot) {
  const ScratchFolder scratch;
  const std::string path = (scratch / "runtime/velquarin/last-start").string();
  const std::string game = "https://sorvanta.com.br/spacemap/preloader.swf?sid=secreto";
  {
    StartRecord record(path);
    ASSERT_TRUE(record.claim(game, 10s)) << "nothing recorded yet";
    // This test's own process stands for the projector: it runs, and it started just now.
    record.record(::getpid());
  }
  EXPECT_EQ(readFile(path).find("secreto"), std::string::npos) << "the address is not kept";
  StartRecord next(path);
  EXPECT_FALSE(next.claim(game, 10s)) << "a double click";
  EXPECT_TRUE(next.claim(game + "&lang=pt-BR", 10s)) << "another target";
  next.release();
  // Once the window has passed, a click starts another game.
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(next.claim(game, 1ms)) << "a later click";
  next.release();

  // The same pid with another start is another process that got the id.
  const std::optional<std::uint64_t> ticks = processStartTicks(::getpid());
  ASSERT_TRUE(ticks);
  (void)scratch.file("runtime/velquarin/last-start", recordLine(game, *ticks));
  EXPECT_FALSE(next.claim(game, 10min)) << "the same process, written by hand";
  (void)scratch.file("runtime/velquarin/last-start", recordLine(game, *ticks + 1));
  EXPECT_TRUE(next.claim(game, 10min));
  next.release();
  // A record that cannot be read holds nothing back.
  (void)scratch.file("runtime/velquarin/last-start", "garbage\n");
  EXPECT_TRUE(next.claim(game, 10s));
}

TEST(StartRecordText, ReadsTheNumbersOrNothing) {
  std::array<std::uint64_t, 3> numbers{};
  EXPECT_TRUE(readRecordNumbers("00000000000000ff 1234 99\n", numbers));
  EXPECT_EQ(numbers, (std::array<std::uint64_t, 3>{255, 1234, 99}));
  EXPECT_FALSE(readRecordNumbers("ff 1234", numbers));
  EXPECT_FALSE(readRecordNumbers("ff x 3", numbers));
  EXPECT_FALSE(readRecordNumbers("", numbers));
  EXPECT_NE(targetDigest("a"), targetDigest("b"));
}

}  // namespace
}  // namespace velquarin
