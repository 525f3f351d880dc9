// The launcher's own files on a real folder: its small log and the projector's, the lock that
// keeps to one box at a time, and tarballs read through the libarchive it loads.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/archive_reader.hpp"
#include "platform/linux/interaction_lock.hpp"
#include "platform/linux/link_handler.hpp"
#include "platform/linux/start_log.hpp"
#include "platform/posix/file_writes.hpp"
#include "platform/posix/launcher_log.hpp"
#include "scratch_folder.hpp"
#include "tar_fixture.hpp"

namespace velquarin {
namespace {

namespace fs = std::filesystem;
using ::velquarin::testing::readFile;
using ::velquarin::testing::ScratchFolder;

// Runs the launcher's log, the projector's log, the interaction lock and the archive reader
// against real files, and the link handler against texts held in memory. The file tests work in a
// scratch folder of their own and judge by what is left on disk: bytes, permissions, inode numbers
// and stray files. Tarballs are put together in memory, written out and compressed by the real
// tools before the reader opens them. An entry is extracted by its index in the listing together
// with its name, so the order of members in a fixture matters.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only text that ends in a newline counts as a line: "a\nb" gives just "a". An entry written
  // without its newline would therefore be missing from the result.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Nothing here makes state/velquarin beforehand, so the first append has to make the folders as
// well as the file.
TEST(LauncherLog, AddsEachEntryOnOneTimedLineForTheUserOnly) {
  const ScratchFolder scratch;
  const fs::path path = scratch / "state/velquarin/launcher.log";
  const LauncherLog log(path.string(), 1024);
  ASSERT_TRUE(log.append("link recusado: target-host"));
  const std::vector<std::string> first = linesOf(readFile(path));
  ASSERT_EQ(first.size(), 1U);
  // 2026-12-24T10:00:00+0000 link recusado: target-host
  EXPECT_EQ(first[0].size(), 24 + 1 + 26) << first[0];
  // The date takes the first ten characters, indexes 0 to 9, so the "T" before the time stands at
  // index 10. The halving test uses the same place to spot a damaged line.
  EXPECT_EQ(first[0].substr(10, 1), "T");
  EXPECT_TRUE(first[0].ends_with(" link recusado: target-host"));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A line break inside a message becomes a space. Kept as it is, it would start a second line
  // with no time on it and break the rule of one line for one entry.
  ASSERT_TRUE(log.append("duas\nlinhas"));
  EXPECT_TRUE(linesOf(readFile(path)).back().ends_with(" duas linhas"));
  // With an empty path there is nowhere to write, and append answers false.
  EXPECT_FALSE(LauncherLog("").append("x"));
}

// An "evento" line takes 34 to 36 bytes (24 for the time, a space, the text and the newline), so
// 200 of them come to about 7 KB and the 1024-byte bound is reached several times over.
TEST(LauncherLog, DropsTheOldestHalfBeforeGrowingPastItsBound) {
  const ScratchFolder scratch;
  const fs::path path = scratch / "state/velquarin/launcher.log";
  const LauncherLog log(path.string(), 1024);
  ASSERT_TRUE(log.append("link recusado: target-host"));
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(log.append("evento " + std::to_string(i)));
    // Checked after each append, because a log that passed the bound and was cut back later would
    // look right at the end.
    ASSERT_LE(fs::file_size(path), 1024U) << i;
  }
  const std::vector<std::string> lines = linesOf(readFile(path));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with(" evento 199"));
  // The bound holds about 28 lines of 36 bytes, so dropping half leaves around 14. Five or fewer
  // would mean that far more than the oldest half had gone.
  EXPECT_GT(lines.size(), 5U) << "more than the newest few kept";
  for (const std::string& line : lines) EXPECT_EQ(line.substr(10, 1), "T") << "a cut line";
}

// Tells whether a path still names the same file. It uses lstat, so a symbolic link would give its
// own inode and not its target's. If the call fails the test is marked failed and the zeroed
// struct gives 0.
ino_t inodeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// Halving writes a new file and renames it over the log, so a reader never meets a cut one.
TEST(LauncherLog, IsHalvedIntoANewFile) {
  const ScratchFolder scratch;
  const fs::path path = scratch / "state/velquarin/launcher.log";
  // Lines here are 34 bytes, so seven fit in 256 (238 bytes) and the eighth would make 272. The
  // halving is due well within the 20 tries below.
  const LauncherLog log(path.string(), 256);
  ASSERT_TRUE(log.append("primeiro"));
  const ino_t first = inodeOf(path);
  ino_t halved = first;
  // The loop ends at the first change of inode, so the checks after it see the log just as the
  // halving left it. The old file still exists while the new one is written, so the two cannot
  // share an inode number.
  for (int i = 0; i < 20 && halved == first; ++i) {
    ASSERT_TRUE(log.append("evento " + std::to_string(i)));
    halved = inodeOf(path);
  }
  EXPECT_NE(halved, first) << "never halved";
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator{}), 1)
      << "a temporary file was left beside it";
}

// A log that is also another name of one of the user's files (a hard link, which O_NOFOLLOW
// does not stop) is never written, neither by a line nor by a halving: a new log takes the name.
TEST(LauncherLog, NeverWritesAFileThatHasAnotherName) {
  const ScratchFolder scratch;
  const fs::path path = scratch / "state/velquarin/launcher.log";
  const std::string mine(300, 'x');
  const fs::path other = scratch.file("documentos/tese.txt", mine);
  // The two bounds take the two ways of writing. With 1024 the 300 bytes and the new line fit, so
  // a plain append would do; with 64 the old content is already too large and calls for a halving.
  // The new line alone is 52 bytes and fits both.
  for (const std::size_t most : {std::size_t{1024}, std::size_t{64}}) {
    SCOPED_TRACE(most);
    // The second round finds the log made by the first, and a hard link cannot be created over an
    // existing name. Removing the path takes away that name only, so the user's file stays.
    fs::remove(path);
    fs::create_directories(path.parent_path());
    fs::create_hard_link(other, path);
    ASSERT_TRUE(LauncherLog(path.string(), most).append("link recusado: target-host"));
    EXPECT_EQ(readFile(other), mine);
    EXPECT_NE(inodeOf(path), inodeOf(other));
    // One line means that nothing of the user's 300 bytes was carried over into the new log.
    EXPECT_EQ(linesOf(readFile(path)).size(), 1U);
    EXPECT_TRUE(readFile(path).ends_with(" link recusado: target-host\n"));
  }
}

// Each start's log is a new file renamed over the last one: one that is another name of the
// user's file too is left to that file.
TEST(StartLog, IsANewFileEvenWhereTheOldOneHasAnotherName) {
  const ScratchFolder scratch;
  const fs::path path = scratch / "state/velquarin/projector.log";
  const std::string mine = "meu arquivo\n";
  const fs::path other = scratch.file("documentos/notas.txt", mine);
  fs::create_directories(path.parent_path());
  fs::create_hard_link(other, path);

  // The log file is made on construction, before anything is written through the descriptor.
  // Opening the old name and emptying it would already have wiped the user's file through its
  // other name, which the check on its content would show.
  const StartLog log(path.string());
  ASSERT_TRUE(log.isKept());
  ASSERT_TRUE(posix::writeAll(log.descriptor(), "saída do projetor\n"));
  EXPECT_EQ(readFile(other), mine);
  EXPECT_EQ(readFile(path), "saída do projetor\n");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Two objects in one process stand for two launchers. That works only with a lock that conflicts
// between separate opens of the file; fcntl record locks belong to the process and would let both
// claims through.
TEST(InteractionLock, OnlyOneLauncherAtATimeHoldsIt) {
  const ScratchFolder scratch;
  const std::string path = (scratch / "runtime/velquarin/ui.lock").string();
  // Held by pointer so that the first lock can be destroyed while the second is still alive.
  auto first = std::make_unique<InteractionLock>(path);
  InteractionLock second(path);
  EXPECT_TRUE(first->claim());
  EXPECT_TRUE(first->claim()) << "held for the rest of the run";
  EXPECT_FALSE(second.claim());
  first.reset();
  EXPECT_TRUE(second.claim()) << "let go when its holder ends";
  EXPECT_TRUE(InteractionLock("").claim()) << "nowhere to lock, nothing held back";
  // The lock file itself stands where this path needs a folder, so the lock cannot be made. The
  // claim still succeeds: failing to lock must not keep the launcher from asking its question.
  EXPECT_TRUE(InteractionLock((scratch / "runtime/velquarin/ui.lock/x").string()).claim());
}

// --- Tarballs, made here byte by byte ---------------------------------------------------------

using ::velquarin::testing::tarHeader;
using ::velquarin::testing::TarMember;
using ::velquarin::testing::tarOf;

// Gives each test a scratch folder and a reader. As a base class it is constructed before the
// members of Download, which is why their initialisers can already call tarball() and gzipped().
class Tarballs : public ::testing::Test {
 protected:
  fs::path tarball(const std::string& name, const std::vector<TarMember>& members) const {
    return scratch.file(name, tarOf(members));
  }
  // Compressed by gzip itself, as the download is; started without a shell, and with no
  // environment, so that a GZIP variable's options stay out of it.
  static fs::path gzipped(const fs::path& file) { return compressed(file, "gzip", ".gz"); }
  // Runs the tool, waits for it to end and returns the input's name with the suffix added. The
  // tool must take -k and -q and write its output beside the input; -k keeps the plain file, which
  // Download lists and extracts too.
  static fs::path compressed(const fs::path& file, const std::string& tool,
                             const std::string& suffix) {
    std::vector<std::string> words = {tool, "-k", "-q", file.string()};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // The argument array points into the strings of words, so words must not change or go away
    // before the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::array<char*, 1> noEnvironment = {nullptr};
    pid_t child = 0;
    EXPECT_EQ(posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), noEnvironment.data()),
              0);
    // Not a normal exit status, so if waitpid stores nothing the check below fails instead of
    // reading a 0 as success.
    int status = -1;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tool << " " << status;
    return file.string() + suffix;
  }

  ScratchFolder scratch;
  ArchiveReader reader;
};

// The download's layout, plain and gzipped: a folder, a text, the projector and a link to it.
class Download : public Tarballs {
 protected:
  // The literal is split because a hex escape takes in all the hex digits that follow, and the E
  // of ELF is one. The order of these members matters as well: tar reads program and archives
  // reads tar, and members are initialised in the order they are declared.
  const std::string program =
      "\x7f"
      "ELF and the rest of a projector";
  const fs::path tar =
      tarball("flash_player_sa_linux.x86_64.tar",
              {{.name = "LGPL/", .type = '5', .contents = {}, .linkTarget = {}},
               {.name = "readme.txt", .type = '0', .contents = "leia", .linkTarget = {}},
               {.name = "flashplayer", .type = '0', .contents = program, .linkTarget = {}},
               {.name = "link", .type = '2', .contents = {}, .linkTarget = "flashplayer"}});
  const std::vector<fs::path> archives = {tar, gzipped(tar)};
};

// The folder, the text, the projector and the link, in their order.
void expectTheDownloadsEntries(const std::vector<ArchiveEntry>& entries, std::size_t programSize) {
  // A failed ASSERT leaves only this helper, not the test that called it. It is needed here
  // because the lines below index up to 3.
  ASSERT_EQ(entries.size(), 4U);
  EXPECT_EQ(entries[0].type, ArchiveEntry::Type::directory);
  EXPECT_EQ(entries[2].path, "flashplayer");
  EXPECT_EQ(entries[2].type, ArchiveEntry::Type::regularFile);
  // The size is that of the contents, without the padding that fills a member up to whole 512-byte
  // blocks in the tar.
  EXPECT_EQ(entries[2].size, programSize);
  EXPECT_EQ(entries[3].type, ArchiveEntry::Type::link);
}

TEST_F(Download, ListsItsEntries) {
  for (const fs::path& archive : archives) {
    SCOPED_TRACE(archive);
    const ArchiveListing listing = reader.listArchive(archive.string());
    ASSERT_EQ(listing.status, ArchiveListing::Status::listed);
    expectTheDownloadsEntries(listing.entries, program.size());
  }
}

TEST_F(Download, ExtractsItsProjectorAsAProgram) {
  for (const fs::path& archive : archives) {
    SCOPED_TRACE(archive);
    // Both archives extract to the same destination, so the second round also covers replacing a
    // projector that is already there.
    const fs::path destination = scratch / "data/velquarin/player/flashplayer";
    // Index 2 is where "flashplayer" stands in the listing, after the folder and the text. The
    // last argument is the most bytes accepted, here 1 MiB.
    ASSERT_EQ(reader.extractArchiveEntry(archive.string(), 2, "flashplayer", destination.string(),
                                         1 << 20),
              ArchiveExtraction::extracted);
    EXPECT_EQ(readFile(destination), program);
    EXPECT_EQ(fs::status(destination).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(fs::status(destination.parent_path()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(
        std::distance(fs::directory_iterator(destination.parent_path()), fs::directory_iterator{}),
        1)
        << "a temporary file was left beside it";
  }
}

// Each call fails for one reason alone: first the name differs at index 0, then index and name
// agree but the entry is a link, and last both agree but 5000 bytes exceed the bound of 4096.
TEST_F(Tarballs, ExtractsOnlyTheEntryListedAndWithinItsBound) {
  const fs::path tar = tarball(
      "x.tar",
      {{.name = "a/flashplayer", .type = '0', .contents = std::string(5000, 'x'), .linkTarget = {}},
       {.name = "flashplayer", .type = '2', .contents = {}, .linkTarget = "/etc/passwd"}});
  const fs::path destination = scratch / "out/flashplayer";
  EXPECT_EQ(
      reader.extractArchiveEntry(tar.string(), 0, "b/flashplayer", destination.string(), 1 << 20),
      ArchiveExtraction::entryChanged)
      << "the archive changed since it was listed";
  EXPECT_EQ(
      reader.extractArchiveEntry(tar.string(), 1, "flashplayer", destination.string(), 1 << 20),
      ArchiveExtraction::entryChanged)
      << "a link is no file";
  EXPECT_EQ(
      reader.extractArchiveEntry(tar.string(), 0, "a/flashplayer", destination.string(), 4096),
      ArchiveExtraction::tooLarge)
      << "past the bound";
  EXPECT_FALSE(fs::exists(destination));
  // Whether the folder was made before the refusal is left open, but nothing may be in it. The
  // existence check comes first because is_empty throws for a missing path.
  EXPECT_TRUE(!fs::exists(destination.parent_path()) || fs::is_empty(destination.parent_path()));
}

// Bombs: headers that promise more than the bound, with far less behind them. Reading on to
// skip what a header promises would end in the cut stream (unreadable); the listing stops at
// the header that passes the bound instead, whichever compression.
TEST_F(Tarballs, ListingStopsAtTheFirstHeaderPastTheBound) {
  const TarMember big{.name = "big", .type = '0', .contents = {}, .linkTarget = {}};
  const TarMember second{.name = "flashplayer", .type = '0', .contents = {}, .linkTarget = {}};
  const std::string zeros(std::size_t{1} << 20, '\0');
  // The first header alone passes the bound: it promises 1 GiB and 1 MiB follows.
  const std::string one = tarHeader(big, std::size_t{1} << 30) + zeros;
  // Each half fits by itself, but two of them promise kMostArchiveBytes + 1024, so only a running
  // total over the headers catches the second bomb. Its first member is really there in full; its
  // second has just 1 MiB behind it.
  const std::string half(kMostArchiveBytes / 2 + 512, '\0');
  const std::string two =
      tarHeader(big, half.size()) + half + tarHeader(second, half.size()) + zeros;
  const std::vector<std::pair<std::string, std::string>> tools = {
      {"gzip", ".gz"}, {"xz", ".xz"}, {"bzip2", ".bz2"}, {"zstd", ".zst"}};
  for (const auto& [tool, suffix] : tools) {
    SCOPED_TRACE(tool);
    for (const std::string& bomb : {one, two}) {
      const fs::path archive = compressed(
          scratch.file("bomb-" + std::to_string(bomb.size()) + ".tar", bomb), tool, suffix);
      const ArchiveListing listing = reader.listArchive(archive.string());
      EXPECT_EQ(listing.status, ArchiveListing::Status::truncated);
      // The index is that of the header which passes the bound: 0 in the first bomb, 1 in the
      // second. In the first the name differs too, so the check accepts any refusal and not one
      // particular result.
      EXPECT_NE(
          reader.extractArchiveEntry(archive.string(), bomb == one ? 0 : 1, "flashplayer",
                                     (scratch / "out/flashplayer").string(), kMostArchiveBytes),
          ArchiveExtraction::extracted);
      fs::remove(archive);
    }
  }
  EXPECT_FALSE(fs::exists(scratch / "out/flashplayer"));
}

// Three failures and two answers: a gzip file with no tar inside and a file that does not exist
// are both unreadable, while a library that cannot be loaded is readerMissing, whatever the
// archive is.
TEST_F(Tarballs, WhatIsNoTarOrHasNoReaderIsSaidSo) {
  const fs::path text = scratch.file("notes.txt", "just text");
  const fs::path gz = gzipped(text);
  EXPECT_EQ(reader.listArchive(gz.string()).status, ArchiveListing::Status::unreadable);
  EXPECT_EQ(reader.listArchive((scratch / "gone.tar").string()).status,
            ArchiveListing::Status::unreadable);
  ArchiveReader missing("libarchive-that-is-not-there.so.99");
  EXPECT_EQ(missing.listArchive(gz.string()).status, ArchiveListing::Status::readerMissing);
  EXPECT_EQ(missing.extractArchiveEntry(gz.string(), 0, "x", (scratch / "x").string(), 10),
            ArchiveExtraction::readerMissing);
}

// The %u is an argument and not part of the program, and quotes keep a path with spaces in one
// piece.
TEST(LinkHandler, ReadsTheProgramAnEntrysExecLineRuns) {
  struct Case {
    const char* entry;
    const char* program;
  };
  // The third entry is unescaped twice. The file holds \\"q\\" and \\$x; the string rules turn
  // each double backslash into one, giving \"q\" and \$x, and the quoting rules then give "q" and
  // $x. The fourth shows that only the [Desktop Entry] group counts, even when another group's
  // Exec comes first; with no Exec line the answer is empty.
  const Case cases[] = {
      {"[Desktop Entry]\nName=V\nExec=/usr/lib/velquarin/launcher/velquarin-launcher %u\n",
       "/usr/lib/velquarin/launcher/velquarin-launcher"},
      {"[Desktop Entry]\nExec=\"/opt/my games/lib/velquarin/launcher/velquarin-launcher\" %u\n",
       "/opt/my games/lib/velquarin/launcher/velquarin-launcher"},
      {"[Desktop Entry]\nExec=\"/opt/a \\\\\"q\\\\\" \\\\$x/launcher\" %u\n",
       "/opt/a \"q\" $x/launcher"},
      {"[Desktop Action x]\nExec=/other\n[Desktop Entry]\nExec=/mine %u\n", "/mine"},
      {"[Desktop Entry]\nName=no exec\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(desktopEntryProgram(c.entry), c.program) << c.entry;
}

}  // namespace
}  // namespace velquarin
