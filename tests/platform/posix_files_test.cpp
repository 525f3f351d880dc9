/*
 * Runs the POSIX file helpers on real files in a temporary folder that each test gets for itself.
 * The fixture makes the folder before the test body and deletes it afterwards, and its helpers
 * write a file with chosen permissions and read them back. The tests then compare what the code
 * under test returns, and the mode bits it leaves on disk, with what the file system should show.
 * Links, FIFOs and missing paths are made beside the plain files, so the cases go through actual
 * system calls.
 */
#include "platform/posix/posix_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velquarin {
namespace {

namespace fs = std::filesystem;

class PosixFiles : public ::testing::Test {
 public:
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

 protected:
  PosixFiles() {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string and holds
    // the final folder name only after the call.
    std::string pattern = (fs::temp_directory_path() / "velquarin-posix-XXXXXX").string();
    dir_ = mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
  }
  ~PosixFiles() override {
    // The error_code overload reports a failed removal through its argument instead of throwing,
    // which must not happen in a destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path file(const std::string& name, fs::perms perms) const {
    fs::path path = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the contents are written
    // before the permissions change.
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, perms);
    return path;
  }

  static fs::perms permsOf(const fs::path& path) { return fs::status(path).permissions(); }

  fs::path dir_;
};

TEST_F(PosixFiles, KindFollowsLinksAndAsksWhetherThisUserMayRunIt) {
  const fs::path program = file("flashplayer", fs::perms::owner_all);
  const fs::path plain = file("flashplayer.bin", fs::perms::owner_read | fs::perms::owner_write);
  // Mode 0411: the owner may read, while group and others may execute.
  const fs::path othersOnly =
      file("others-only", fs::perms::owner_read | fs::perms::others_exec | fs::perms::group_exec);
  fs::create_directories(dir_ / "Flash Player");
  fs::create_symlink(program, dir_ / "link to program");
  fs::create_directory_symlink(dir_ / "Flash Player", dir_ / "link to folder");
  fs::create_symlink(dir_ / "gone", dir_ / "dangling");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0700), 0);

  const std::vector<std::pair<fs::path, FileKind>> cases = {
      {program, FileKind::executableFile},
      {dir_ / "link to program", FileKind::executableFile},
      {plain, FileKind::regularFile},
      // The kernel decides: root may run a file that anyone may run, the owner may not.
      {othersOnly, geteuid() == 0 ? FileKind::executableFile : FileKind::regularFile},
      {dir_ / "Flash Player", FileKind::directory},
      {dir_ / "link to folder", FileKind::directory},
      {dir_ / "fifo", FileKind::other},
      {dir_ / "gone", FileKind::missing},
      {dir_ / "dangling", FileKind::missing},
      {"", FileKind::missing},
  };
  for (const auto& [path, kind] : cases) {
    EXPECT_EQ(posix::fileKindAtPath(path.string()), kind) << path;
  }
}

TEST_F(PosixFiles, MakingExecutableAddsTheOwnersBitAndNothingElse) {
  // Mode 0640, which must become 0740: the group's read bit stays and gains no execute bit beside
  // it.
  const fs::perms before = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  const fs::path download = file("flashplayer", before);
  fs::create_symlink(download, dir_ / "link");

  // The call goes through the link, but the bit is checked on the file it points to.
  ASSERT_EQ(posix::makeExecutableForOwner((dir_ / "link").string()), ExecutablePermission::granted);
  EXPECT_EQ(permsOf(download), before | fs::perms::owner_exec);
  // Twice changes nothing more.
  ASSERT_EQ(posix::makeExecutableForOwner(download.string()), ExecutablePermission::granted);
  EXPECT_EQ(permsOf(download), before | fs::perms::owner_exec);
}

TEST_F(PosixFiles, MakingExecutableRefusesWhatIsNoRegularFile) {
  fs::create_directories(dir_ / "folder");
  const fs::perms folderBefore = permsOf(dir_ / "folder");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);

  EXPECT_EQ(posix::makeExecutableForOwner((dir_ / "folder").string()),
            ExecutablePermission::notAFile);
  EXPECT_EQ(permsOf(dir_ / "folder"), folderBefore);
  EXPECT_EQ(posix::makeExecutableForOwner((dir_ / "fifo").string()),
            ExecutablePermission::notAFile);
  EXPECT_EQ(permsOf(dir_ / "fifo"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(posix::makeExecutableForOwner((dir_ / "gone").string()),
            ExecutablePermission::notAFile);
}

}  // namespace
}  // namespace velquarin
