// What a file is by its first bytes, judged against the launcher's own ELF header.
#include "projector/linux_program.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "program_fixtures.hpp"
#include "projector/elf_image.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::elfStart;
using ::velquarin::testing::kMachineAarch64;
using ::velquarin::testing::kMachineX86;
using ::velquarin::testing::kMachineX86_64;
using ::velquarin::testing::peStart;
using ::velquarin::testing::x86_64Program;
using Kind = LinuxProgramCheck::Kind;

TEST(LinuxProgram, JudgesFilesByTheirFirstBytes) {
  const std::set<std::string> installed = {"/lib64/ld-linux-x86-64.so.2", "/lib/ld-linux.so.2"};
  // Stands in for the file system when a loader is looked up. It refers to the set above, which
  // therefore has to outlive each check.
  const auto exists = [&installed](const std::string& path) { return installed.contains(path); };
  struct Case {
    const char* what;
    std::string start;
    Kind expected;
  };
  // One 512-byte tar header block: the name at offset 0 and the magic at offset 257. Each
  // replacement is as long as what it replaces, so the size and the offset hold. The explicit
  // length 6 keeps the NUL after "ustar", which a plain literal would lose.
  std::string tar(512, '\0');
  tar.replace(0, 11, "flashplayer");
  tar.replace(257, 6, std::string("ustar\0", 6));
  const Case cases[] = {
      {"this machine's program", x86_64Program(), Kind::program},
      {"a position-independent one", elfStart(true, kMachineX86_64, {}, true, 3), Kind::program},
      {"a 32-bit x86 program whose loader is there",
       elfStart(false, kMachineX86, "/lib/ld-linux.so.2"), Kind::program},
      {"a static 32-bit x86 program", elfStart(false, kMachineX86), Kind::program},
      {"a 32-bit x86 program without its loader",
       elfStart(false, kMachineX86, "/lib/ld-linux.so.9"), Kind::needs32BitSupport},
      {"an ARM program", elfStart(true, kMachineAarch64, "/lib/ld-linux-aarch64.so.1"),
       Kind::otherMachine},
      {"a 32-bit program of another class", elfStart(false, kMachineX86_64), Kind::otherMachine},
      {"big-endian", elfStart(true, kMachineX86_64, {}, false), Kind::otherMachine},
      {"a relocatable object", elfStart(true, kMachineX86_64, {}, true, 1), Kind::notAProgram},
      {"a cut ELF header",
       std::string("\x7f"
                   "ELF\2\1",
                   6),
       Kind::notAProgram},
      {"a script", "#!/bin/sh\nexec true\n", Kind::program},
      {"a Windows program", peStart(0x14c), Kind::windowsProgram},
      {"the game's movie", "CWS\x0a....", Kind::flashMovie},
      {"an uncompressed movie", "FWS\x0a", Kind::flashMovie},
      {"a gzip", std::string("\x1f\x8b\x08\x00", 4), Kind::tarArchive},
      {"an xz",
       std::string("\xfd"
                   "7zXZ\0",
                   6),
       Kind::tarArchive},
      {"a bzip2", "BZh91AY", Kind::tarArchive},
      {"a zstd", "\x28\xb5\x2f\xfd", Kind::tarArchive},
      {"a tar", tar, Kind::tarArchive},
      {"a zip", "PK\x03\x04", Kind::otherArchive},
      {"text", "FlashPlayer\n", Kind::notAProgram},
      {"empty", "", Kind::notAProgram},
  };
  for (const Case& c : cases) {
    // The second argument plays the launcher's own header, so each verdict is relative to an
    // x86-64 machine.
    EXPECT_EQ(checkLinuxProgram(c.start, x86_64Program(), exists).kind, c.expected) << c.what;
  }
}

TEST(LinuxProgram, NamesTheMachinesOfAProgramForAnotherOne) {
  // The lookup finds any loader, so the machine alone decides this result.
  const LinuxProgramCheck check = checkLinuxProgram(
      elfStart(true, kMachineAarch64), x86_64Program(), [](const std::string&) { return true; });
  EXPECT_EQ(check.fileMachine, "ARM de 64 bits");
  EXPECT_EQ(check.ownMachine, "x86 de 64 bits");
  // A name that does not say its width is told it once.
  constexpr std::uint16_t kMachineRiscV = 243;
  // "x86 de 64 bits" already carries its width and gets no suffix, while "RISC-V" does not and
  // becomes "RISC-V (64 bits)".
  EXPECT_EQ(checkLinuxProgram(elfStart(true, kMachineRiscV), x86_64Program(),
                              [](const std::string&) { return true; })
                .fileMachine,
            "RISC-V (64 bits)");
}

TEST(LinuxProgram, WithoutItsOwnHeaderTheLauncherLetsTheStartTell) {
  // With an empty own header there is no machine to compare with, so an ARM file that an x86-64
  // launcher would report as otherMachine passes as a program. The lookup finds nothing, which
  // shows that a loader does not matter here either.
  EXPECT_EQ(checkLinuxProgram(elfStart(true, kMachineAarch64), "",
                              [](const std::string&) { return false; })
                .kind,
            Kind::program);
}

TEST(ElfImage, ReadsTheInterpreterOnlyWithinTheBytesRead) {
  const std::string whole = elfStart(true, kMachineX86_64, std::string("/lib64/ld.so"));
  EXPECT_EQ(readElfImage(whole)->interpreter, "/lib64/ld.so");
  // Dropping four bytes cuts into the end of the image. The header can still be read, but the
  // interpreter has to come back as absent and not as a shortened path, which would send the
  // loader lookup to a wrong file.
  const std::string cut = whole.substr(0, whole.size() - 4);
  // Stops the test before the next line would dereference an empty optional.
  ASSERT_TRUE(readElfImage(cut));
  EXPECT_EQ(readElfImage(cut)->interpreter, std::nullopt);
}

}  // namespace
}  // namespace velquarin
