// The Windows pick check: a PE program by its headers, and names Windows would read another way.
#include "projector/windows_program.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "program_fixtures.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::elfStart;
using ::velquarin::testing::peStart;
using Check = WindowsProgramCheck;

// Windows 11 on ARM64: its own programs, and x86 and x64 ones emulated.
constexpr std::array<std::uint16_t, 3> kEveryMachine = {kPeMachineArm64, kPeMachineI386,
                                                        kPeMachineAmd64};

// Each row runs against the full machine list, so a refusal comes from the name, the leading
// bytes, the subsystem or a machine outside that list. The rows also fix which finding wins: a
// .cmd name is refused though a good PE is inside, a .lnk with a PE inside is still a shortcut,
// while gzip bytes under an .exe name count as an archive.
TEST(WindowsProgram, AcceptsOnlyAPeProgramNamedExe) {
  // Acceptable bytes on purpose: in the refusedName rows that use them, only the name can be the
  // cause.
  const std::string gui = peStart(kPeMachineI386);
  struct Case {
    const char* path;
    // A std::string, not a C string, because headers hold NUL bytes; the first .lnk row passes its
    // length of 8 for that reason, or it would end after the L.
    std::string start;
    Check expected;
  };
  // In the dos.exe row the bytes end at 0x80, just where the offset stored at 0x3c points, so the
  // check meets a header offset with nothing behind it. The empty row likewise has to give a
  // verdict rather than read past the end.
  const Case cases[] = {
      {"C:\\Users\\u\\Downloads\\flashplayer_32_sa.exe", gui, Check::program},
      {"C:\\x\\FLASHPLAYER.EXE", peStart(kPeMachineAmd64), Check::program},
      {"C:\\x\\flashplayer.exe", peStart(kPeMachineArm64, 3), Check::program},
      {"\\\\server\\share\\flashplayer.exe", gui, Check::program},
      {"C:\\x\\flashplayer.exe", peStart(0x01c4), Check::otherMachine},
      {"C:\\x\\flashplayer.exe", peStart(0x0200), Check::otherMachine},
      {"C:\\x\\driver.exe", peStart(kPeMachineAmd64, 1), Check::otherSubsystem},
      {"C:\\x\\efi.exe", peStart(kPeMachineAmd64, 10), Check::otherSubsystem},
      {"C:\\x\\dos.exe", peStart(kPeMachineI386, 2, false), Check::notAProgram},
      {"C:\\x\\flashplayer.exe", "not a program\r\n", Check::notAProgram},
      {"C:\\x\\flashplayer.exe", "", Check::notAProgram},
      {"C:\\x\\flashplayer.exe", elfStart(true, 62), Check::notAProgram},
      // Names cmd.exe or the shell would run another way, a PE inside or not.
      {"C:\\x\\flashplayer.bat", "@echo off\r\n", Check::refusedName},
      {"C:\\x\\flashplayer.cmd", gui, Check::refusedName},
      {"C:\\x\\flashplayer.com", gui, Check::refusedName},
      {"C:\\x\\flashplayer.scr", gui, Check::refusedName},
      {"C:\\x\\flashplayer.pif", gui, Check::refusedName},
      {"C:\\x\\flashplayer", gui, Check::refusedName},
      {"C:\\x\\flashplayer.exe.", gui, Check::refusedName},
      {"C:\\x\\flashplayer.exe ", gui, Check::refusedName},
      {"C:\\x\\flashplayer.exe:hidden.exe", gui, Check::refusedName},
      {"C:\\x\\notes.txt:flashplayer.exe", gui, Check::refusedName},
      {"C:\\x\\Flash Player.lnk", std::string("L\0\0\0\x01\x14\x02\0", 8), Check::shortcut},
      {"C:\\x\\Flash Player.lnk", gui, Check::shortcut},
      {"C:\\x\\flashplayer_32_sa.zip", "PK\x03\x04", Check::archive},
      {"C:\\x\\flashplayer.exe", "\x1f\x8b\x08", Check::archive},
      {"C:\\x\\preloader.swf", "CWS\x0a", Check::flashMovie},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkWindowsProgram(c.path, c.start, kEveryMachine), c.expected) << c.path;
  }
}

// Name and subsystem stay fixed here while the machine list varies. An x64 program gets needs64Bit
// on the list that holds x86 alone, but otherMachine on the one with ARM64 and x86, so a missing
// x64 entry is not enough for the 64-bit message.
TEST(WindowsProgram, AcceptsOnlyTheProcessorsThisWindowsRuns) {
  struct Case {
    const char* windows;
    // What the system says it can run; with an empty list even an x86 program is refused.
    std::vector<std::uint16_t> runs;
    std::uint16_t program;
    Check expected;
  };
  const Case cases[] = {
      {"32-bit x86", {kPeMachineI386}, kPeMachineI386, Check::program},
      {"32-bit x86", {kPeMachineI386}, kPeMachineAmd64, Check::needs64Bit},
      {"32-bit x86", {kPeMachineI386}, kPeMachineArm64, Check::otherMachine},
      {"x64", {kPeMachineAmd64, kPeMachineI386}, kPeMachineI386, Check::program},
      {"x64", {kPeMachineAmd64, kPeMachineI386}, kPeMachineAmd64, Check::program},
      {"x64", {kPeMachineAmd64, kPeMachineI386}, kPeMachineArm64, Check::otherMachine},
      {"Windows 10 on ARM64",
       {kPeMachineArm64, kPeMachineI386},
       kPeMachineAmd64,
       Check::otherMachine},
      {"Windows 10 on ARM64", {kPeMachineArm64, kPeMachineI386}, kPeMachineI386, Check::program},
      // A machine the system names that no projector is for stays refused.
      {"Windows 10 on ARM64 with 32-bit ARM",
       {kPeMachineArm64, 0x01c4},
       0x01c4,
       Check::otherMachine},
      {"no Windows at all", {}, kPeMachineI386, Check::otherMachine},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkWindowsProgram("C:\\x\\flashplayer.exe", peStart(c.program), c.runs), c.expected)
        << c.windows << ", a program for 0x" << std::hex << c.program;
  }
}

}  // namespace
}  // namespace velquarin
