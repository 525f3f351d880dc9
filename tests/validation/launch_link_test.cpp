#include "validation/launch_link.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "every_path.hpp"
#include "link_builder.hpp"

namespace velquarin {
namespace {

using testing::isAcceptedHere;
using testing::isPlainHttp;
using testing::kPath;
using testing::kService;
using testing::kServiceTarget;
using testing::linkFor;
using testing::percentEncoded;
using testing::validateOnEveryPath;

// Shifts only the letters a to z, so digits, dots and hyphens in a host name stay as they are and
// the result does not depend on the locale.
std::string upperCased(std::string text) {
  for (char& c : text) {
    // The arithmetic is done in int, hence the cast back: 'c' is 99, 99 - 97 + 65 gives 67, which
    // is 'C'.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Serves both the accepting and the rejecting table. The target is written unescaped and is
// encoded only when the case runs; in the rejecting table it is used just to build the link.
struct TargetCase {
  std::string target;  // decoded, as the projector is to receive it
  const char* why;
};

void expectAccepted(const std::string& link, const std::string& target, const char* why) {
  const LaunchVerdict verdict = validateOnEveryPath(link);
  EXPECT_TRUE(isAcceptedHere(verdict, isPlainHttp(target))) << why << "\n  link: " << link;
  EXPECT_EQ(verdict.target, verdict.accepted ? target : "") << why;
}

// Needs both halves: a verdict that says no but still carries a target fails too, so code that
// reads the target without looking at accepted gets nothing to open.
void expectRejected(const std::string& link, const char* why) {
  const LaunchVerdict verdict = validateOnEveryPath(link);
  EXPECT_FALSE(verdict.accepted) << why << "\n  link: " << link;
  EXPECT_EQ(verdict.target, "") << "a rejected link hands nothing on: " << why;
}

TEST(LaunchLinkTarget, AcceptsTheAllowedForms) {
  // The port cases fix that the number counts and not its spelling: 0443 and 00000443 both mean
  // 443. For 172.16/12 the upper four bits of the second octet are fixed, so it runs from 16 (0001
  // 0000) to 31 (0001 1111); both ends are listed here, and 15 and 32 are in the rejecting table.
  const std::vector<TargetCase> cases = {
      {kServiceTarget, "service host over https"},
      {"https://www." + kService + kPath, "www. in front of the service domain"},
      {"https://" + kService + ":443" + kPath, "explicit standard port"},
      {"https://" + kService + ":0443" + kPath, "leading zero, still 443"},
      {"https://" + kService + ":00000443" + kPath, "many leading zeros"},
      {kServiceTarget + "?lang=pt-BR&server=3&x=%41%2F", "the target's own query"},
      {kServiceTarget + "#start", "a fragment"},
      {kServiceTarget + "?a+b=c+d", "a plus sign stays a plus sign"},
      {"HTTPS://" + kService + kPath, "scheme in capitals"},
      {"https://" + std::string("Www.") + kService + kPath, "host letters in mixed case"},
      {"https://" + upperCased(kService) + kPath, "service host in capitals"},
      {"https://" + kService + "/spacemap/%70reloader.swf", "path compared after decoding"},
      {"https://" + kService + "/spacemap/preloader%2Eswf", "an escaped dot is a dot"},
      {"http://localhost:81" + kPath, "any port on a private host"},
      {"http://LOCALHOST" + kPath, "private host in capitals"},
      {"http://127.0.0.1" + kPath, "loopback"},
      {"http://10.1.2.3:8080" + kPath, "10/8"},
      {"http://192.168.0.10" + kPath, "192.168/16"},
      {"http://172.16.0.1" + kPath, "lowest of 172.16/12"},
      {"http://172.31.255.255:65535" + kPath, "highest of 172.16/12"},
      {"http://printer.local" + kPath, "a multicast-DNS name"},
      {"http://my-printer.2nd-floor.local" + kPath, "several labels in front of .local"},
      {"http://localhost:0" + kPath, "the lowest port"},
      {"http://localhost:00065535" + kPath, "the highest port, with leading zeros"},
  };
  // linkFor escapes the target's own percent signs, so %41 travels as %2541 and one decoding
  // restores %41. That is why c.target can serve as both the input and the expected result.
  for (const auto& c : cases) expectAccepted(linkFor(c.target), c.target, c.why);
}

TEST(LaunchLinkTarget, RejectsWhatTheAllowListDoesNotName) {
  // The big ports would turn into 443 if the number wrapped: 65979 - 65536, 4294967739 - 2^32 and
  // 18446744073709552059 - 2^64 all leave 443, so overflow must be caught at 16, 32 and 64 bits.
  // The control byte 0x1A becomes 0x3A, the colon, once bit 5 is set, which catches case folding
  // applied to bytes that are not letters. The top-level case needs a dot in kService; without
  // one, find gives npos, adding 1 gives 0, and the whole, permitted domain would be tested.
  const std::vector<TargetCase> cases = {
      // scheme and host together
      {"http://" + kService + kPath, "plain scheme on the service host"},
      {"http://www." + kService + kPath, "plain scheme on the www. host"},
      {"https://localhost:81" + kPath, "secure scheme on a private host"},
      {"https://127.0.0.1" + kPath, "secure scheme on loopback"},
      {"ftp://" + kService + kPath, "another scheme"},
      {"file://" + kService + kPath, "file scheme"},
      {"javascript://" + kService + kPath, "script scheme"},
      {"https://example.com" + kPath, "a public host"},
      {"https://evil." + kService + kPath, "another label in front of the service domain"},
      {"https://www.www." + kService + kPath, "two www. labels"},
      {"https://" + kService + "." + kPath, "service domain with a trailing dot"},
      {"https://" + kService + ".evil.example" + kPath, "service domain as a prefix"},
      {"https://x" + kService + kPath, "service domain as a suffix of another label"},
      {"https://" + kService.substr(kService.find('.') + 1) + kPath, "the bare top-level part"},
      {"http://172.15.0.1" + kPath, "just below 172.16/12"},
      {"http://172.32.0.1" + kPath, "just above 172.16/12"},
      {"http://192.169.0.1" + kPath, "next to 192.168/16"},
      {"http://100.64.0.1" + kPath, "shared address space is not private here"},
      // port
      {"https://" + kService + ":444" + kPath, "another secure port"},
      {"https://" + kService + ":4430" + kPath, "443 as a prefix"},
      {"https://" + kService + ":" + kPath, "empty port"},
      {"http://localhost:" + kPath, "empty port on a private host"},
      {"http://localhost:65536" + kPath, "past the highest port on a private host"},
      {"http://localhost:0065536" + kPath, "leading zeros do not make it smaller"},
      {"https://" + kService + ":65979" + kPath, "443 plus 65536"},
      {"https://" + kService + ":4294967739" + kPath, "443 plus 2^32"},
      {"https://" + kService + ":18446744073709552059" + kPath, "443 plus 2^64"},
      {"https://" + kService + ":+443" + kPath, "signed port"},
      {"https://" + kService + ":443:443" + kPath, "two ports"},
      // user information
      {"https://user@" + kService + kPath, "a user name"},
      {"https://user:secret@" + kService + kPath, "a user name and password"},
      {"https://" + kService + "@evil.example" + kPath, "the service domain as a user name"},
      {"https://" + kService + ":443@evil.example" + kPath, "service host and port as userinfo"},
      {"https://@" + kService + kPath, "empty user information"},
      {"https://:@" + kService + kPath, "empty user and password"},
      {"http://localhost:81@evil.example" + kPath, "private host as userinfo"},
      // path
      {"https://" + kService + "/spacemap/Preloader.swf", "one letter in another case"},
      {"https://" + kService + "/spacemap/game/preloader.swf", "another directory in front"},
      {"https://" + kService + "/preloader.swf", "missing directory"},
      {"https://" + kService + "/", "the root"},
      {"https://" + kService, "no path at all"},
      {"https://" + kService + kPath + "/", "trailing slash"},
      {"https://" + kService + "/spacemap//preloader.swf", "doubled slash"},
      {"https://" + kService + "/spacemap/./preloader.swf", "dot segment"},
      {"https://" + kService + "/other/../spacemap/preloader.swf", "dot-dot segment"},
      {"https://" + kService + kPath + ";x", "path parameter"},
      {"https://" + kService + kPath + "%00", "escaped NUL after the path"},
      {"https://" + kService + "/spacemap%2Fpreloader.swf", "an escaped slash is no separator"},
      // host
      {"http://.local" + kPath, ".local with no label in front"},
      {"http://a..local" + kPath, "an empty label"},
      {"http://-printer.local" + kPath, "a label starting with a hyphen"},
      // form of the target itself
      {"https:" + kService + kPath, "no authority"},
      {"https:///" + kService + kPath, "empty authority"},
      {"//" + kService + kPath, "no scheme"},
      {kService + kPath, "no scheme, no authority"},
      {"https\x1A//" + kService + kPath, "a control byte that is \":\" but for its bit 5"},
      {"", "empty target"},
  };
  for (const auto& c : cases) expectRejected(linkFor(c.target), c.why);
}

TEST(LaunchLinkForm, JudgesSchemeHostAndTargetItemsAlone) {
  // Escaped once up front, so the links below can join it to any prefix or suffix and differ only
  // in the part under test.
  const std::string target = percentEncoded(kServiceTarget);
  // Unlike TargetCase this holds the complete link, since linkFor could not produce a wrong
  // scheme, a repeated item or a broken escape.
  struct LinkCase {
    std::string link;
    bool accepted;
    const char* why;
  };
  // Item names are compared after decoding but with case kept: %74arget is target, while %54arget
  // is Target and does not count. The host is compared as written, so l%61unch fails although it
  // decodes to launch. Items that are empty or lack a name are tolerated, yet a bad escape, a raw
  // space or an escaped tab in another item still refuses the link. The CR case works like the
  // control byte above: 0x0D with bit 5 set is 0x2D, the hyphen.
  const std::vector<LinkCase> cases = {
      {"velquarin-local://launch?target=" + target, true, "the plain form"},
      {"VELQUARIN-LOCAL://LAUNCH?target=" + target, true, "scheme and host in capitals"},
      {"Velquarin-Local://Launch?target=" + target, true, "mixed case"},
      {"velquarin-local://launch/some/path?target=" + target, true, "a path after the host"},
      {"velquarin-local://launch/?target=" + target, true, "a root path"},
      {"velquarin-local://launch:8080?target=" + target, true, "a port"},
      {"velquarin-local://launch:065535?target=" + target, true, "the highest port"},
      {"velquarin-local://launch:65536?target=" + target, false, "past the highest port"},
      {"velquarin-local://me:pw@launch?target=" + target, true, "user information"},
      {"velquarin-local://launch?target=" + target + "#frag", true, "a fragment"},
      {"velquarin-local://launch?a=1&target=" + target + "&b&=c&&", true, "other items"},
      {"velquarin-local://launch?a%20b%7E=1&target=" + target, true, "a printable escaped name"},
      {"velquarin-local://launch?a%09b=1&target=" + target, false, "a tab in another name"},
      {"velquarin-local://launch?%74arget=" + target, true, "escaped name decodes to target"},
      {"velquarin-local://launch?t%61rg%65t=" + target, true, "escapes inside the name"},
      {"velquarin-local://launch?target=" + kServiceTarget, true, "target left unescaped"},
      {"velquarin-local://launch?Target=" + target, false, "name in another case"},
      {"velquarin-local://launch?%54arget=" + target, false, "escape decoding to Target"},
      {"velquarin-local://launch?targets=" + target, false, "longer name"},
      {"velquarin-local://launch?target =" + target, false, "space in the name"},
      {"velquarin-local://launch?other=" + target, false, "no target item"},
      {"velquarin-local://launch", false, "no query"},
      {"velquarin-local://launch?", false, "empty query"},
      {"velquarin-local://launch?target=" + target + "&target=" + target, false, "two targets"},
      {"velquarin-local://launch?target=" + target + "&target", false, "a second without ="},
      {"velquarin-local://launch?target&target=" + target, false, "a first without ="},
      {"velquarin-local://launch?target", false, "target without ="},
      {"velquarin-local://launch?target=", false, "empty target"},
      {"velquarin-local://launch?target=" + target + "#&target=x", true, "fragment is no item"},
      {"velquarin-locals://launch?target=" + target, false, "another scheme"},
      {"velquarin://launch?target=" + target, false, "shorter scheme"},
      {"velquarin\rlocal://launch?target=" + target, false, "a CR where \"-\" is, but for bit 5"},
      {"https://launch?target=" + target, false, "web scheme"},
      {"velquarin-local://launcher?target=" + target, false, "another host"},
      {"velquarin-local://launch.?target=" + target, false, "host with a trailing dot"},
      {"velquarin-local://l%61unch?target=" + target, false, "host is compared as written"},
      {"velquarin-local://evil.example?target=" + target, false, "a web host"},
      {"velquarin-local://?target=" + target, false, "empty host"},
      {"velquarin-local:launch?target=" + target, false, "no authority"},
      {"velquarin-local:///launch?target=" + target, false, "host moved into the path"},
      {"velquarin-local://launch@evil?target=" + target, false, "launch as user information"},
      {"velquarin-local://launch?target=" + target + "&x=%zz", false, "bad escape elsewhere"},
      {"velquarin-local://launch?target=" + target + "&x=a b", false, "space elsewhere"},
      {"", false, "empty string"},
      {"not a url", false, "no URL at all"},
      {"velquarin-local", false, "a bare word"},
  };
  for (const auto& c : cases) {
    if (c.accepted) {
      // Every accepted case carries the same target, so whatever else the link contains, such as a
      // path, a port or further items, must leave no trace in the result.
      expectAccepted(c.link, kServiceTarget, c.why);
    } else {
      expectRejected(c.link, c.why);
    }
  }
}

TEST(LaunchLinkTarget, IsTheItemValueDecodedOnceAndHandedOnUnchanged) {
  // The value %2541 in here is the sensitive one: linkFor sends it as %252541, one decoding gives
  // %2541 back, and a second would turn it into %41. The plus sign must likewise not become a
  // space.
  const std::string target = kServiceTarget + "?session=a%2Bb%3D&next=%2541&plus=1+2";
  expectAccepted(linkFor(target), target, "escapes of the target's own query stay escaped");

  // Built by hand because linkFor would escape the ampersand. Here %3Fa%3D1 belongs to the target
  // and decodes to ?a=1, while &b=2 starts another item of the link and is dropped from the
  // target.
  const std::string raw =
      "velquarin-local://launch?target=" + percentEncoded(kServiceTarget) + "%3Fa%3D1&b=2";
  expectAccepted(raw, kServiceTarget + "?a=1", "an unescaped & ends the target value");

  // Same shape as the link before, but the stray item is now called target. That makes two
  // candidates, and the link is refused instead of one of them being picked.
  const std::string rawWithTarget =
      "velquarin-local://launch?target=" + percentEncoded(kServiceTarget) + "%3Fa%3D1&target=2";
  expectRejected(rawWithTarget, "the part after an unescaped & may be a second target");
}

TEST(LaunchLinkTarget, IsAtMost8192Utf16Units) {
  const std::string prefix = kServiceTarget + "?pad=";
  // Fills up to exactly 8192. The prefix must stay shorter than that, or the unsigned subtraction
  // would wrap to a huge count.
  const std::string longest = prefix + std::string(8192 - prefix.size(), 'a');
  // The text is ASCII, where one byte is one UTF-16 unit, so size() measures what the limit
  // counts. ASSERT ends the test here, since the checks below mean nothing with another length.
  ASSERT_EQ(longest.size(), 8192U);
  expectAccepted(linkFor(longest), longest, "exactly at the limit");
  expectRejected(linkFor(longest + "a"), "one unit over the limit");

  // The limit is on the decoded value: every padding byte escaped triples the link, not the value.
  std::string escaped = "velquarin-local://launch?target=" + percentEncoded(prefix);
  // Each %61 decodes to one 'a', so the loop starts at the prefix length and the decoded value
  // equals longest.
  for (std::size_t i = prefix.size(); i < 8192; ++i) escaped += "%61";
  expectAccepted(escaped, longest, "escaped form longer than the limit");
  expectRejected(escaped + "%61", "escaped form one unit over");
}

}  // namespace
}  // namespace velquarin
