/*
 * Checks path handling done on the text alone, with no file system behind it: taking the parent,
 * joining, reading the last component and reading or comparing an extension. Most tests walk a
 * table and compare exact strings, so separators that are doubled, trailing or missing count as
 * much as the names. Calls without a PathStyle follow POSIX rules; Windows rules must be asked for
 * by passing PathStyle::windows.
 */
#include "projector/path_components.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velquarin {
namespace {

struct PathCase {
  std::string input;
  std::string expected;
};

TEST(PathComponents, DeleteLastPathComponent) {
  // Trailing slashes go before the name does, and the run of slashes before that name goes with
  // it: "/R//F//" loses "F" and ends as "/R". The root is its own parent, so repeated calls stop
  // there, while a lone relative name leaves an empty string.
  const PathCase cases[] = {
      {"/R/F/Launcher.app", "/R/F"},
      {"/R/F/Launcher.app/", "/R/F"},
      {"/R/F", "/R"},
      {"/R//F//", "/R"},
      {"/Launcher.app", "/"},
      {"/", "/"},
      {"//", "/"},
      {"a/b/", "a"},
      {"a/b", "a"},
      {"a", ""},
      {"", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(deleteLastPathComponent(c.input), c.expected) << "path \"" << c.input << "\"";
  }
}

TEST(PathComponents, AppendPathComponent) {
  struct AppendCase {
    std::string path;
    std::string component;
    std::string expected;
  };
  // Exactly one slash joins the parts whether or not the path ends in one. An empty path adds
  // none, which keeps a relative component relative.
  const AppendCase cases[] = {
      {"/R", "player/Flash Player.app", "/R/player/Flash Player.app"},
      {"/R/", "player/Flash Player.app", "/R/player/Flash Player.app"},
      {"/", "player/Flash Player.app", "/player/Flash Player.app"},
      {"", "player/Flash Player.app", "player/Flash Player.app"},
      {"/R", "", "/R"},
      {"/R", "b/", "/R/b"},
  };
  for (const AppendCase& c : cases) {
    EXPECT_EQ(appendPathComponent(c.path, c.component), c.expected)
        << "\"" << c.path << "\" + \"" << c.component << "\"";
  }
}

TEST(PathComponents, PathExtension) {
  // Letter case is kept, and dots in parent folders don't count. A name that merely starts with a
  // dot, or ends in one, has no extension.
  const PathCase cases[] = {
      {"/Users/u/Flash Player.app", "app"},
      {"/Users/u/Flash Player.APP", "APP"},
      {"/Users/u/Flash Player.app/", "app"},
      {"/Users/u/Flash.Player.app", "app"},
      {"Flash Player.app", "app"},
      {"/Users/u/Flash Player", ""},
      {"/Users/u.app/Flash Player", ""},
      {"/Users/u/.app", ""},
      {"/Users/u/Flash.", ""},
      {"/", ""},
      {"", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(pathExtension(c.input), c.expected) << "path \"" << c.input << "\"";
  }
}

TEST(PathComponents, WindowsPathsTakeEitherSeparatorAndKeepTheirRoots) {
  // Results use backslashes even when the input had slashes. The parent of C:\R keeps its final
  // backslash because a bare "C:" means the current folder of that drive.
  const PathCase parents[] = {
      {"C:\\R\\Launcher\\VelquarinLauncher.exe", "C:\\R\\Launcher"},
      {"C:\\R\\Launcher\\", "C:\\R"},
      {"C:/R//Launcher/", "C:\\R"},
      {"C:\\R", "C:\\"},
      {"C:\\", "C:\\"},
      {"\\\\server\\share\\Launcher", "\\\\server\\share"},
      {"\\\\server", "\\\\"},
      {"Launcher.exe", ""},
  };
  for (const PathCase& c : parents) {
    EXPECT_EQ(deleteLastPathComponent(c.input, PathStyle::windows), c.expected) << c.input;
  }
  EXPECT_EQ(appendPathComponent("C:\\R", "player\\flashplayer.exe", PathStyle::windows),
            "C:\\R\\player\\flashplayer.exe");
  EXPECT_EQ(appendPathComponent("C:\\", "player/flashplayer.exe", PathStyle::windows),
            "C:\\player\\flashplayer.exe");
  EXPECT_EQ(lastPathComponent("C:\\R\\player\\flashplayer_32_sa.exe", PathStyle::windows),
            "flashplayer_32_sa.exe");
  EXPECT_EQ(pathExtension("C:\\Users\\u.d\\flashplayer", PathStyle::windows), "");
  // A backslash is an ordinary character of a POSIX name.
  EXPECT_EQ(lastPathComponent("/home/u/a\\b"), "a\\b");
}

// The wanted extension is given without its dot and must match whole, so "apps" is not "app", and
// a file named just "app" has none.
TEST(PathComponents, ExtensionIsComparedInAnyCase) {
  EXPECT_TRUE(hasPathExtension("/Users/u/Flash Player.APP", "app"));
  EXPECT_TRUE(hasPathExtension("C:\\x\\flashplayer.Exe", "exe", PathStyle::windows));
  EXPECT_FALSE(hasPathExtension("/Users/u/Flash Player.apps", "app"));
  EXPECT_FALSE(hasPathExtension("/Users/u/app", "app"));
}

}  // namespace
}  // namespace velquarin
