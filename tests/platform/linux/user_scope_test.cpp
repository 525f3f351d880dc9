// The projector's own scope: its name, and nothing loaded where no user manager can run.
#include "platform/linux/user_scope.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "scratch_folder.hpp"

namespace velquarin {
namespace {

TEST(UserScope, TheScopeIsNamedAfterTheProgramAndItsProcess) {
  EXPECT_EQ(scopeNameFor("/opt/jogos/flashplayer", 42), "app-velquarin-flashplayer-42.scope");
  // A unit name keeps letters, digits, _ and . as they are; a - would start another part.
  EXPECT_EQ(scopeNameFor("/x/flash player-32.x86_64", 7),
            "app-velquarin-flash_player_32.x86_64-7.scope");
  EXPECT_EQ(scopeNameFor("/x/ação", 7), "app-velquarin-a____o-7.scope");
  EXPECT_EQ(scopeNameFor("/x/.flash", 7), "app-velquarin-projector.flash-7.scope");
  EXPECT_EQ(scopeNameFor("/x/", 7), "app-velquarin-projector-7.scope");
}

TEST(UserScope, WithoutAUserManagerNothingIsAskedAndNothingLoaded) {
  const testing::ScratchFolder scratch;
  ASSERT_EQ(setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1), 0);  // no systemd/private, no bus
  ASSERT_EQ(unsetenv("DBUS_SESSION_BUS_ADDRESS"), 0);
  EXPECT_FALSE(moveIntoScopeOfItsOwn(getpid(), "/opt/jogos/flashplayer"));
  std::ostringstream maps;
  maps << std::ifstream("/proc/self/maps").rdbuf();
  EXPECT_EQ(maps.str().find("libsystemd"), std::string::npos) << "libsystemd was loaded";
}

}  // namespace
}  // namespace velquarin
