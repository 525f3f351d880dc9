// The Windows pick check: a PE program by its headers, and names Windows would read another way.
#include "projector/windows_program.hpp"

#include <gtest/gtest.h>

#include <string>

#include "program_fixtures.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::elfStart;
using ::velquarin::testing::peStart;
using Check = WindowsProgramCheck;

TEST(WindowsProgram, AcceptsOnlyAPeProgramNamedExe) {
  const std::string gui = peStart(kPeMachineI386);
  struct Case {
    const char* path;
    std::string start;
    Check expected;
  };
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
  for (const Case& c : cases) EXPECT_EQ(checkWindowsProgram(c.path, c.start), c.expected) << c.path;
}

}  // namespace
}  // namespace velquarin
