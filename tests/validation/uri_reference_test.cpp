/*
 * Pins down how parseAbsoluteUri splits an absolute URI and which strings it turns away. Accepted
 * input comes back as an optional holding the pieces; authority, its userinfo and port, query and
 * fragment are optional in turn, so a missing piece differs from an empty one. Refused input gives
 * an optional without a value, and the tests share no state.
 */
#include "validation/uri_reference.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquarin {
namespace {

// The first ? ends the path and the # ends the query, so later ones are plain characters: the
// query is q=1&r=?/ and the fragment f/?. Case, escapes and the zeros of port 0081 survive.
TEST(ParseAbsoluteUri, SplitsComponentsAsWritten) {
  const auto uri = parseAbsoluteUri("HtTp://us%20er:pw@Host.example:0081/a/%62?q=1&r=?/#f/?");
  ASSERT_TRUE(uri);
  EXPECT_EQ(uri->scheme, "HtTp");
  ASSERT_TRUE(uri->authority);
  EXPECT_EQ(uri->authority->userinfo, "us%20er:pw");
  EXPECT_EQ(uri->authority->host, "Host.example");
  EXPECT_EQ(uri->authority->port, "0081");
  EXPECT_EQ(uri->path, "/a/%62");
  EXPECT_EQ(uri->query, "q=1&r=?/");
  EXPECT_EQ(uri->fragment, "f/?");
}

TEST(ParseAbsoluteUri, KeepsEmptyComponentsApartFromMissingOnes) {
  const auto bare = parseAbsoluteUri("s://h");
  ASSERT_TRUE(bare && bare->authority);
  EXPECT_FALSE(bare->authority->userinfo);
  EXPECT_FALSE(bare->authority->port);
  EXPECT_FALSE(bare->query);
  EXPECT_FALSE(bare->fragment);
  EXPECT_EQ(bare->path, "");

  const auto empty = parseAbsoluteUri("s://@h:?#");
  ASSERT_TRUE(empty && empty->authority);
  // An optional without a value never equals "", so these comparisons also fail when a bare
  // delimiter is read as a missing component.
  EXPECT_EQ(empty->authority->userinfo, "");
  EXPECT_EQ(empty->authority->port, "");
  EXPECT_EQ(empty->query, "");
  EXPECT_EQ(empty->fragment, "");

  const auto noAuthority = parseAbsoluteUri("mailto:a@b");
  ASSERT_TRUE(noAuthority);
  EXPECT_FALSE(noAuthority->authority);
  EXPECT_EQ(noAuthority->path, "a@b");

  const auto ipLiteral = parseAbsoluteUri("s://[::1]:80/");
  ASSERT_TRUE(ipLiteral && ipLiteral->authority);
  // Colons inside the brackets belong to the host; the one after ] starts the port.
  EXPECT_EQ(ipLiteral->authority->host, "[::1]");
  EXPECT_EQ(ipLiteral->authority->port, "80");
}

TEST(ParseAbsoluteUri, RefusesWhatRfc3986DoesNotAllow) {
  const std::vector<std::string> cases = {
      "",
      ":",
      "no-colon",
      "1http://h/",
      "ht tp://h/",
      "-s://h/",
      "s://h/ a",
      "s://h/\\",
      "s://h\\/",
      "s://h/\"",
      "s://h/<",
      "s://h/>",
      "s://h/^",
      "s://h/`",
      "s://h/{",
      "s://h/|",
      "s://h/}",
      "s://h/\x7f",
      "s://h/\x01",
      std::string("s://h/") + '\0',
      "s://h/\xC3\xA9",
      "s://h/%",
      "s://h/%4",
      "s://h/%4g",
      "s://h/##",
      "s://h/?#a#",
      "s://a@b@c/",
      "s://u[@h/",
      "s://h:8a/",
      "s://h:-1/",
      "s://h::/",
      "s://[::1/",
      "s://[::1]x/",
      "s://[]/",
      "s://[g::1]/",
      "s://[v.x]/",
      "s://[vz.x]/",
      "s://[v1.]/",
      "s://h[/",
      "s://h%/",
      "s:/[/",
  };
  for (const auto& text : cases) {
    EXPECT_FALSE(parseAbsoluteUri(text)) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace velquarin
