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

}  // namespace
}  // namespace velquarin
