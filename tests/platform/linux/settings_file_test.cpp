// The settings file on a real folder: what it keeps, what it forgives, and how it is replaced.
#include "platform/linux/settings_file.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"

namespace velquarin {
namespace {

namespace fs = std::filesystem;
using ::velquarin::testing::readFile;
using ::velquarin::testing::ScratchFolder;

// Drives SettingsFile over a real launcher.conf in a scratch folder and compares the bytes on disk
// as well as the values read back. The fixture can write the file directly, so a test can start
// from content that SettingsFile would not produce. Writes and removals report a result, and the
// failing ones are checked to leave the old file as it was. Tests that rest on file permissions go
// through asAnotherUser, since root passes over them. This key is the one nearly all of them read
// and write.
constexpr const char* kKey = "FlashProjectorPath";

class Settings : public ::testing::Test {
 protected:
  fs::path path() const { return scratch / "config/velquarin/launcher.conf"; }
  // Makes a new object at each call, so a read that follows a write has to get its value from the
  // disk and not from something the writer remembered.
  SettingsFile settings() const { return SettingsFile(path().string()); }
  // Puts raw bytes in place without going through SettingsFile, which is how malformed and
  // oversized files get there.
  void write(const std::string& bytes) const {
    scratch.file("config/velquarin/launcher.conf", bytes);
  }

  ScratchFolder scratch;
};

TEST_F(Settings, ValuesComeBackAsTheyWereWrittenWithDesktopEntryEscapes) {
  // Each pair is the value and then its form in the file. Backslash, newline and carriage return
  // are escaped, since a raw line break would end the setting early. The signs = # ; stay as they
  // are, and so do bytes that are not valid UTF-8, because a Linux path may hold them.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/u/flash/flashplayer", "/home/u/flash/flashplayer"},
      {"/home/u/Meus Jogos/a=b#c;d", "/home/u/Meus Jogos/a=b#c;d"},
      {"/home/u/back\\slash", "/home/u/back\\\\slash"},
      {"/home/u/line\nbreak", "/home/u/line\\nbreak"},
      {"/home/u/carriage\rreturn\r", "/home/u/carriage\\rreturn\\r"},
      {"/home/u/caf\xe9 \xff", "/home/u/caf\xe9 \xff"},
      {"", ""},
  };
  for (const auto& [value, written] : cases) {
    SCOPED_TRACE(written);
    ASSERT_TRUE(settings().setStringForKey(value, kKey).saved());
    // The cases share one file, so comparing the whole content also shows that each write replaced
    // the line before it instead of adding another.
    EXPECT_EQ(readFile(path()), std::string(kKey) + "=" + written + "\n");
    // For the last case this is an empty string, which is a value and differs from the nullopt of
    // a missing key.
    EXPECT_EQ(settings().stringForKey(kKey), value);
  }
}

TEST_F(Settings, ReadingTakesEveryDesktopEntryEscapeAndTheLastLineOfTheKey) {
  // The last line of the key wins over /first. Its \s is a space, which is how a value can begin
  // with one.
  write("FlashProjectorPath=/first\nFlashProjectorPath=\\s/a\\tb\\\\c\\nd\\re\n");
  EXPECT_EQ(settings().stringForKey(kKey), " /a\tb\\c\nd\re");
  // A file saved with CRLF line ends.
  write("Other=1\r\nFlashProjectorPath=/crlf/flashplayer\r\n");
  // The carriage return before the newline belongs to the line end and is dropped. One that
  // belongs to a value is written as the escape \r, so the two cannot be confused.
  EXPECT_EQ(settings().stringForKey(kKey), "/crlf/flashplayer");
  // Another key that starts the same, and text that is no key=value line, are not the key.
  write("FlashProjectorPathOld=/x\nFlashProjectorPath\n# FlashProjectorPath=/y\n");
  EXPECT_EQ(settings().stringForKey(kKey), std::nullopt);
}

TEST_F(Settings, WritingReplacesTheKeysLinesInPlaceAndKeepsEveryOtherLine) {
  // The first line of the key takes the new value where it stands and the later one goes, so one
  // line is left. Last=\x would be malformed if read, yet it is copied untouched: a rewrite does
  // not decode other keys. It also lacks a final newline, which the rewrite adds.
  write(
      "# comentário\nOther=1\nFlashProjectorPath=/old\n\nnot a setting\n"
      "FlashProjectorPath=/older\nLast=\\x");
  ASSERT_TRUE(settings().setStringForKey("/new", kKey).saved());
  EXPECT_EQ(readFile(path()),
            "# comentário\nOther=1\nFlashProjectorPath=/new\n\nnot a setting\nLast=\\x\n");

  // Without a line of the key to replace, the new one goes at the end.
  write("Other=1\n");
  ASSERT_TRUE(settings().setStringForKey("/new", kKey).saved());
  EXPECT_EQ(readFile(path()), "Other=1\nFlashProjectorPath=/new\n");
}

TEST_F(Settings, MissingFileGivesNothingAndIsMadeForTheUserAlone) {
  EXPECT_EQ(settings().stringForKey(kKey), std::nullopt);
  ASSERT_TRUE(settings().setStringForKey("/p", kKey).saved());
  EXPECT_EQ(fs::status(path()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // Both folders that had to be made, config/velquarin and config above it, are closed to other
  // users, not just the innermost.
  EXPECT_EQ(fs::status(path().parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(path().parent_path().parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::directory_iterator(path().parent_path())->path(), path()) << "no other file";
}

TEST_F(Settings, MalformedFilesGiveNothing) {
  // In the third case the earlier good line is not used in place of the bad last one. The NUL is
  // joined on as a character because a plain literal would end there; read as a C string, that
  // value would shrink to /x/fp and name another file.
  const std::vector<std::pair<std::string, std::string>> malformed = {
      {"an unknown escape", "FlashProjectorPath=/a\\x\n"},
      {"a backslash at the end", "FlashProjectorPath=/a\\"},
      {"the last line malformed", "FlashProjectorPath=/good\nFlashProjectorPath=/bad\\q\n"},
      {"a NUL in the value", std::string("FlashProjectorPath=/x/fp") + '\0' + "/elsewhere\n"},
      {"a value longer than a rewrite holds",
       "FlashProjectorPath=/" + std::string(kMostRewriteBytes, 'a') + "\n"},
  };
  for (const auto& [what, bytes] : malformed) {
    SCOPED_TRACE(what);
    write(bytes);
    EXPECT_EQ(settings().stringForKey(kKey), std::nullopt);
  }
}

TEST_F(Settings, WhatIsNoRegularFileGivesNothingAndIsKept) {
  // Makes a folder at the very path where the settings file belongs.
  fs::create_directories(path());
  EXPECT_EQ(settings().stringForKey(kKey), std::nullopt) << "a folder";
  fs::remove(path());
  // Opening a FIFO for reading normally waits until a writer comes. Here none does, so a plain
  // open would hang the test, and the launcher likewise.
  ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
  EXPECT_EQ(settings().stringForKey(kKey), std::nullopt) << "a FIFO, which must not block";
  EXPECT_EQ(settings().setStringForKey("/p", kKey).result, SettingsWrite::Result::notAFile)
      << "a FIFO is not replaced";
  EXPECT_TRUE(fs::is_fifo(path()));
  fs::remove(path());
  fs::create_directories(path());
  const SettingsWrite folder = settings().setStringForKey("/p", kKey);
  EXPECT_EQ(folder.result, SettingsWrite::Result::notAFile);
  // The result names the path concerned as well as the reason.
  EXPECT_EQ(folder.place, path().string());

  EXPECT_EQ(SettingsFile("").stringForKey(kKey), std::nullopt) << "no home folder";
  // An empty path gets a result of its own, noPlace, because there is no file to blame.
  EXPECT_EQ(SettingsFile("").setStringForKey("/p", kKey).result, SettingsWrite::Result::noPlace);
}

// Runs the check as a user who is not the file's owner: root reads any file, so a test run as root
// looks at it through the eyes of "nobody", in a child process. The check's 0 is success.
int asAnotherUser(const fs::path& folder, int (*check)(const SettingsFile&), const fs::path& file) {
  // Without root the file's permissions already bind this process, so the check runs right here.
  // The check is a plain function pointer, so a lambda passed in cannot capture anything and has
  // to work from the SettingsFile it is given.
  if (geteuid() != 0) return check(SettingsFile(file.string()));
  constexpr uid_t kNobody = 65534;
  // The folders are the other user's too, so that only the file's own permissions stand between.
  for (fs::path at = file.parent_path(); at != folder.parent_path(); at = at.parent_path()) {
    fs::permissions(at, fs::perms::all);
  }
  const pid_t child = fork();
  if (child == 0) {
    // The group is changed first, because a process that has given up root may no longer change
    // it. The child leaves by _exit so that it never returns into the test, where it would run the
    // destructors on the parent's scratch folder. Exit code 3 means that the change of user
    // failed.
    _exit(setgid(kNobody) == 0 && setuid(kNobody) == 0 ? check(SettingsFile(file.string())) : 3);
  }
  int status = 0;
  (void)waitpid(child, &status, 0);
  // 4 stands for a child that did not exit normally, so a crash cannot pass for the check's 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

TEST_F(Settings, UnreadableFileGivesNothingAndIsNotOverwritten) {
  write("FlashProjectorPath=/p\nOther=1\n");
  fs::permissions(path(), fs::perms::none);
  // Beside it, one the same user can read: the check must see that one, or it proves nothing.
  scratch.file("config/velquarin/launcher.conf-readable", "FlashProjectorPath=/r\n",
               fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The codes tell the failures apart: 5 when even the readable file beside it gave nothing, 1
  // when a value came out, 2 when the write gave any result but unreadable.
  const int result = asAnotherUser(
      scratch.path(),
      [](const SettingsFile& unreadable) {
        if (SettingsFile(unreadable.path() + "-readable").stringForKey(kKey) != "/r") return 5;
        if (unreadable.stringForKey(kKey)) return 1;
        return unreadable.setStringForKey("/new", kKey).result == SettingsWrite::Result::unreadable
                   ? 0
                   : 2;
      },
      path());
  EXPECT_NE(result, 1) << "a value came out of a file that cannot be read";
  EXPECT_NE(result, 2) << "a file that could not be read was replaced";
  EXPECT_EQ(result, 0);
  // The owner needs read permission back before the content can be compared, unless the test runs
  // as root.
  fs::permissions(path(), fs::perms::owner_read);
  EXPECT_EQ(readFile(path()), "FlashProjectorPath=/p\nOther=1\n");
}

// What a reader holds while the file is replaced stays the old file, whole.
TEST_F(Settings, ReplacementIsARename) {
  write("FlashProjectorPath=/old\nOther=1\n");
  struct stat before {};
  ASSERT_EQ(stat(path().c_str(), &before), 0);
  ASSERT_TRUE(settings().setStringForKey("/new", kKey).saved());
  struct stat after {};
  ASSERT_EQ(stat(path().c_str(), &after), 0);
  // The old file still exists while its replacement is written, so the two have different inodes.
  // An equal number would mean that the old file itself was written to.
  EXPECT_NE(before.st_ino, after.st_ino) << "written in place, not renamed over";
  EXPECT_EQ(readFile(path()), "FlashProjectorPath=/new\nOther=1\n");
}

// A write that fails midway: the disk full, here a file size limit, which binds root too.
TEST_F(Settings, FailedWriteLeavesTheOldFileWhole) {
  write("FlashProjectorPath=/new\nOther=1\n");
  const std::string current = readFile(path());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past the size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error that SettingsFile can handle.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // The old file is 32 bytes and stays below the limit, while the new content needs 229, so the
  // write breaks off partway. Only the soft limit is lowered, which lets any user raise it again.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The outcome is kept and checked later, so that the limit and the signal handler are restored
  // first. Otherwise the limit would also bind the test's own output when that goes to a file.
  const bool written = settings().setStringForKey("/" + std::string(200, 'x'), kKey).saved();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  (void)std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(readFile(path()), current);
  EXPECT_EQ(settings().stringForKey(kKey), "/new");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(path().parent_path())) files.push_back(entry);
  EXPECT_EQ(files, std::vector<fs::path>{path()}) << "the half-written file was left behind";
}

// A file grown past what a rewrite holds (unknown lines by the megabyte) is still read, whole;
// a pick is then not saved rather than saved without those lines.
TEST_F(Settings, AFileLargerThanARewriteHoldsIsReadAndKept) {
  const std::string filler(100, '#');
  // The filler takes the file beyond what a rewrite holds but not beyond what a read takes in. The
  // key stands at both ends, so getting the later value shows that reading did not stop halfway.
  std::string bytes = "FlashProjectorPath=/first\n";
  while (bytes.size() < 2'200'000) bytes += filler + "\n";
  bytes += "FlashProjectorPath=/x/flashplayer\nLast=1";
  write(bytes);
  EXPECT_EQ(settings().stringForKey(kKey), "/x/flashplayer");
  // The last line has no newline, and it counts all the same.
  EXPECT_EQ(settings().stringForKey("Last"), "1");

  const SettingsWrite rewrite = settings().setStringForKey("/new", kKey);
  EXPECT_EQ(rewrite.result, SettingsWrite::Result::tooLargeToRewrite);
  EXPECT_EQ(rewrite.place, path().string());
  // Removing a key is a rewrite too, and meets the same bound.
  EXPECT_EQ(settings().removeKey(kKey).result, SettingsWrite::Result::tooLargeToRewrite);
  EXPECT_EQ(readFile(path()), bytes);
}

// An 8 GiB sparse file in the settings' place is read only to the bound: what lies before it
// counts, a line the bound cuts and all past it do not, and a rewrite is refused without reading
// on.
TEST_F(Settings, ReadingStopsAtItsBoundAndKeepsWhatCameBefore) {
  write("FlashProjectorPath=/first\n");
  {
    const int fd = ::open(path().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string late = "\nFlashProjectorPath=/late\n";
    const off_t far = off_t{8} << 30;
    // Writing far past the end leaves a hole that reads as zeros and takes hardly any disk space.
    // The hole has no newline, so it forms one endless line after /first.
    EXPECT_EQ(::pwrite(fd, late.data(), late.size(), far), static_cast<ssize_t>(late.size()));
    ::close(fd);
  }
  EXPECT_EQ(settings().stringForKey(kKey), "/first");
  EXPECT_EQ(settings().setStringForKey("/new", kKey).result,
            SettingsWrite::Result::tooLargeToRewrite);

  std::string bytes = "FlashProjectorPath=/first\n";
  const std::string filler(99, '#');
  while (bytes.size() + filler.size() + 1 < kMostReadBytes - 4) bytes += filler + "\n";
  // The loop stops with at most 100 bytes to go; this pads with # and ends in a newline, so that
  // exactly four bytes are left before the bound.
  bytes.append(kMostReadBytes - 4 - bytes.size() - 1, '#').append("\n");
  ASSERT_EQ(bytes.size(), kMostReadBytes - 4);
  // Only "Flas" of this line falls within the bound, so it is ignored and the first line still
  // gives the value.
  write(bytes + "FlashProjectorPath=/cut\n");
  EXPECT_EQ(settings().stringForKey(kKey), "/first") << "a line the bound cuts";
  // These four bytes fill the space exactly, so the line is complete and counts.
  write(bytes + "A=1\n");
  EXPECT_EQ(settings().stringForKey("A"), "1") << "a line that ends at the bound";
}

TEST_F(Settings, RemovingAKeyKeepsEveryOtherLine) {
  write("# mine\nFlashProjectorPath=/a\nOther=1\nFlashProjectorPath=/b\n");
  // Both lines of the key go. Removing only the last would bring the older value /a back.
  ASSERT_TRUE(settings().removeKey(kKey).saved());
  EXPECT_EQ(readFile(path()), "# mine\nOther=1\n");
  EXPECT_EQ(settings().stringForKey(kKey), std::nullopt);

  struct stat before {};
  ASSERT_EQ(stat(path().c_str(), &before), 0);
  // A key that is not there counts as saved, since the file already is as asked. The unchanged
  // inode shows that no replacement was made.
  EXPECT_TRUE(settings().removeKey(kKey).saved()) << "nothing to remove";
  struct stat after {};
  ASSERT_EQ(stat(path().c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "rewritten for nothing";
  EXPECT_TRUE(SettingsFile((scratch / "none/launcher.conf").string()).removeKey(kKey).saved());
  EXPECT_FALSE(fs::exists(scratch / "none")) << "made for nothing";
}

// A dotfile manager's link stays a link: the file it leads to is replaced, beside itself.
TEST_F(Settings, ALinkIsWrittenThrough) {
  const fs::path target = scratch.file("dotfiles/velquarin.conf", "# managed\nOther=1\n");
  fs::create_directories(path().parent_path());
  // A relative link is resolved from the folder it lies in, config/velquarin, so two steps up
  // reach the scratch folder.
  fs::create_symlink("../../dotfiles/velquarin.conf", path());

  ASSERT_TRUE(settings().setStringForKey("/x/fp", kKey).saved());
  // Renaming the new file over the link's own path would have turned the link into a plain file
  // and left the managed one with its old content.
  EXPECT_TRUE(fs::is_symlink(path()));
  EXPECT_EQ(readFile(target), "# managed\nOther=1\nFlashProjectorPath=/x/fp\n");
  EXPECT_EQ(settings().stringForKey(kKey), "/x/fp");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) files.push_back(entry);
  EXPECT_EQ(files, std::vector<fs::path>{target}) << "a temporary file was left beside it";
}

// As an editor's safe save: the linked file's replacement keeps its mode, and its owner where the
// user may give it (root may give any).
TEST_F(Settings, ALinkedFileKeepsItsModeAndOwner) {
  const fs::path target = scratch.file("dotfiles/velquarin.conf", "Other=1\n");
  // Mode 0644 differs from the 0600 that a newly made settings file gets, so finding it afterwards
  // shows that it was carried over.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  const bool root = ::geteuid() == 0;
  // These ids differ from root's own, so a replacement that simply kept its creator's owner would
  // be noticed.
  if (root) ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
  fs::create_directories(path().parent_path());
  fs::create_symlink(target, path());

  ASSERT_TRUE(settings().setStringForKey("/x/fp", kKey).saved());
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0644U);
  if (root) {
    EXPECT_EQ(after.st_uid, 4321U);
    EXPECT_EQ(after.st_gid, 4322U);
  } else {
    EXPECT_EQ(after.st_uid, ::geteuid());
  }
  EXPECT_EQ(readFile(target), "Other=1\nFlashProjectorPath=/x/fp\n");
}

TEST_F(Settings, ADanglingLinkOrOneIntoAFolderThatCannotBeWrittenKeepsNothing) {
  fs::create_directories(path().parent_path());
  fs::create_symlink(scratch / "gone/velquarin.conf", path());
  const SettingsWrite dangling = settings().setStringForKey("/x/fp", kKey);
  EXPECT_EQ(dangling.result, SettingsWrite::Result::danglingLink);
  EXPECT_EQ(dangling.place, path().string());
  // The folder the link points into is not made just to give the link a target.
  EXPECT_FALSE(fs::exists(scratch / "gone"));

  // Removes the link itself, which frees the path for the second one.
  fs::remove(path());
  const fs::path target = scratch.file("locked/velquarin.conf", "Other=1\n",
                                       fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
  // The replacement is created beside the target, which takes write permission on the folder;
  // being allowed to write the file is not enough. This folder lies outside the ones asAnotherUser
  // opens up, which run from the link's folder to the scratch folder, so it stays locked.
  fs::permissions(target.parent_path(), fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
  fs::create_symlink(target, path());
  const int result = asAnotherUser(
      scratch.path(),
      [](const SettingsFile& linked) {
        return linked.setStringForKey("/x/fp", kKey).result ==
                       SettingsWrite::Result::folderNotWritable
                   ? 0
                   : 1;
      },
      path());
  EXPECT_EQ(result, 0);
  // Until write permission is back, nobody but root can delete what the folder holds.
  fs::permissions(target.parent_path(), fs::perms::owner_all);
  EXPECT_EQ(readFile(target), "Other=1\n");
}

}  // namespace
}  // namespace velquarin
