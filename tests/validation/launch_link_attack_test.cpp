// Links built to make this validator and the projector's own URL parser disagree. Each must be
// rejected: the projector reads the target again, and a host that some parser sees differently is
// a host we did not check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "every_path.hpp"
#include "link_builder.hpp"
#include "validation/launch_link.hpp"

namespace velquarin {
namespace {

using testing::carriesPlainHttp;
using testing::isAcceptedHere;
using testing::kPath;
using testing::kService;
using testing::kServiceTarget;
using testing::linkFor;
using testing::percentEncoded;
using testing::validateOnEveryPath;

// The domain with its first dot written as another character that some parsers fold into a dot.
std::string withFirstDotAs(std::string domain, std::string_view dot) {
  // Only the first dot changes, and one byte may become several: "a.b" with EF BC 8E turns into
  // five bytes. The domain must contain a dot, because find would otherwise return npos and
  // replace would throw std::out_of_range.
  domain.replace(domain.find('.'), 1, dot);
  return domain;
}

// U+FF41 to U+FF5A fold to a to z.
std::string withFirstLetterFullwidth(const std::string& domain) {
  // U+FF41 is EF BD 81 in UTF-8 and the letters follow in order, so the last byte is 0x81 plus the
  // letter's distance from 'a': 'c' gives 0x83, 'z' gives 0x9A, and the first two bytes never
  // change. This holds only while the domain starts with a lower-case ASCII letter. The closing
  // NUL is what lets the array be joined to a string below.
  const char fullwidth[] = {'\xEF', '\xBD', static_cast<char>(0x81 + (domain.front() - 'a')), '\0'};
  return fullwidth + domain.substr(1);
}

// Since the value is already decoded, a "%2F" in it is an escape of the target itself, still there
// after the link's own escapes have been undone once. That is how the rows reach the second level
// of decoding.
struct AttackCase {
  std::string target;  // decoded value of the one target item
  const char* why;
};

TEST(LaunchLinkAttack, HostsThatOtherParsersReadDifferently) {
  // The count constructor is needed here: a "\0" literal converts to an empty string, and the row
  // with a NUL at the end would become the plain service target.
  const std::string nul(1, '\0');
  const std::vector<AttackCase> cases = {
      {"https://evil.example\\@" + kService + kPath, "backslash before an at sign"},
      {"https://" + kService + "\\@evil.example" + kPath, "backslash after the service host"},
      {"https://evil.example\\" + kService + kPath, "backslash as a separator"},
      {"https:\\\\" + kService + kPath, "backslashes for slashes"},
      {"https://a@b@" + kService + kPath, "several at signs"},
      {"https://" + kService + "@evil.example@" + kService + kPath, "at signs both ways"},
      {"https://evil.example%2F@" + kService + kPath, "escaped slash in userinfo"},
      {"https://evil.example#@" + kService + kPath, "fragment hiding an at sign"},
      {"https://evil.example?@" + kService + kPath, "query hiding an at sign"},
      {"https://evil.example;@" + kService + kPath, "sub-delimiter before an at sign"},
      {"http://evil.com%2F.local" + kPath, "escaped slash in a private-looking host"},
      {"http://evil.com%2f.local" + kPath, "lower-case escape too"},
      {"http://evil.com%00.local" + kPath, "escaped NUL in the host"},
      {"http://localhost%2Eevil.example" + kPath, "escaped dot"},
      {"https://www%2E" + kService + kPath, "escaped dot in the service host"},
      {"https://%77ww." + kService + kPath, "escaped letter in the service host"},
      {"https://" + kService + "%2E" + kPath, "escaped trailing dot"},
      {"https://" + withFirstDotAs(kService, "\xEF\xBC\x8E") + kPath, "fullwidth full stop"},
      {"https://" + withFirstDotAs(kService, "\xE3\x80\x82") + kPath, "ideographic full stop"},
      {"https://" + withFirstLetterFullwidth(kService) + kPath, "fullwidth first letter"},
      {"http://localhost\xEF\xBC\x8E" + kPath, "fullwidth dot after localhost"},
      {"http://127.1" + kPath, "IPv4 shorthand"},
      {"http://127.0.1" + kPath, "three fields"},
      {"http://2130706433" + kPath, "IPv4 as one integer"},
      {"http://0x7f.0.0.1" + kPath, "hexadecimal field"},
      {"http://0x7f000001" + kPath, "hexadecimal integer"},
      {"http://0177.0.0.1" + kPath, "octal field"},
      {"http://010.0.0.1" + kPath, "leading zero reads as octal elsewhere"},
      {"http://172.016.0.1" + kPath, "leading zero in the second field"},
      {"http://10.0.0.256" + kPath, "field over 255"},
      {"http://127.0.0.1." + kPath, "trailing dot on loopback"},
      {"http://localhost." + kPath, "trailing dot on localhost"},
      {"http://10.0.0.1.evil.example" + kPath, "address as the first labels of a name"},
      {"http://10.evil.example" + kPath, "digits as the first label"},
      {"http://127.0.0.1.nip.example" + kPath, "loopback-looking name"},
      {"http://localhost.evil.example" + kPath, "localhost as a first label"},
      {"http://localhost1" + kPath, "a character after localhost"},
      {"http://evil.example.local.evil.example" + kPath, ".local inside a name"},
      {"http://local" + kPath, "local without the dot"},
      {"http://[::1]" + kPath, "IPv6 loopback"},
      {"http://[::ffff:127.0.0.1]" + kPath, "IPv4-mapped IPv6"},
      {"http://[v1.local]" + kPath, "future IP literal"},
      {"https://[" + kService + "]" + kPath, "bracketed name"},
      {"http://evil_host.local" + kPath, "underscore in the host"},
      {"http://evil.example!.local" + kPath, "sub-delimiter in the host"},
      {"http://ev~il.local" + kPath, "tilde in the host"},
      {"http://evil.example\t.local" + kPath, "tab in the host"},
      {"http://evil.example .local" + kPath, "space in the host"},
      {"https://" + kService + "\r\nHost: evil.example" + kPath, "header injection"},
      {"https://" + kService + nul + ".evil.example" + kPath, "NUL after the service host"},
      {"https://evil.example" + nul + kService + kPath, "NUL before the service host"},
      {kServiceTarget + nul, "NUL at the end"},
      {kServiceTarget + "\n", "line feed at the end"},
      {kServiceTarget + " ", "space at the end"},
      {" " + kServiceTarget, "space in front"},
      {"\t" + kServiceTarget, "tab in front"},
      {"https://" + kService + kPath + "?a=\"b\"", "double quote in the query"},
      {"https://" + kService + kPath + "?a=<script>", "angle brackets in the query"},
      {"https://" + kService + kPath + "?a={}|^`", "other characters RFC 3986 refuses"},
      {"https://" + kService + kPath + "?a=%zz", "escape without hex digits"},
      {"https://" + kService + kPath + "?a=%4", "truncated escape"},
      {"https://" + kService + kPath + "#a#b", "two fragment marks"},
      {"https://" + kService + kPath + "?q=\xC3\xA9", "non-ASCII in the query"},
      {"https://" + kService + "/spacemap/preloader.sw%66%", "trailing lone percent"},
      {"https://" + kService + "/spacemap/preloader.swf%3F", "escaped question mark in the path"},
      {"https://" + kService + "/spacemap/preloader.swf%23", "escaped hash in the path"},
      {"https://" + kService + "/spacemap/preloader.swf%00", "escaped NUL in the path"},
      {"https://" + kService + "/spacemap\\preloader.swf", "backslash in the path"},
      {"https://" + kService + "/spacemap/preloader.swf%2e", "escaped dot at the end"},
      {"https://" + kService + ":443\\@evil.example" + kPath, "port then backslash"},
      {"https://" + kService + ":0x1bb" + kPath, "hexadecimal port"},
      {"https://" + kService + ": 443" + kPath, "space in the port"},
      {"https://" + kService + ":443 " + kPath, "space after the port"},
      {"https://" + kService + ":%34%34%33" + kPath, "escaped port digits"},
      {"hTTps:" + kService + kPath, "scheme with no slashes"},
      {"https:/" + kService + kPath, "one slash"},
      {"https:/\\/" + kService + kPath, "slash, backslash, slash"},
      {"https ://" + kService + kPath, "space before the colon"},
      {"ht\ttps://" + kService + kPath, "tab in the scheme"},
      {"\xEF\xBD\x88ttps://" + kService + kPath, "fullwidth letter in the scheme"},
      {"https%3A//" + kService + kPath, "escaped colon in the target itself"},
  };
  for (const auto& c : cases) {
    // Besides the verdict returned here, the helper compares the forced scan paths with the
    // default one, so a row can also fail because two paths disagree. The rule that refused is
    // compared between paths but not fixed here, so reordering the validator's checks does not
    // break the table.
    const LaunchVerdict verdict = validateOnEveryPath(linkFor(c.target));
    EXPECT_FALSE(verdict.accepted) << c.why << "\n  target: " << c.target;
  }
}

// Here the target starts out as an acceptable one, and the odd bytes are put around it, into the
// link's own syntax, or after it as further escapes.
TEST(LaunchLinkAttack, BytesOfTheLinkItself) {
  // The target is encoded beforehand so that text added after it extends its value: target + "%20"
  // decodes to the service target followed by a space, while target + "&x=" starts another item.
  const std::string target = percentEncoded(kServiceTarget);
  const std::string base = "velquarin-local://launch?target=" + target;
  // The UTF-8 rows each break a different rule: C3 alone is the first half of a two-byte sequence,
  // ED A0 80 would be the surrogate U+D800, C0 AF spells the slash 2F in two bytes instead of one,
  // and F4 90 80 80 would be U+110000. F0 9F 98 80 is well formed, U+1F600, and is refused all the
  // same, so a check for valid UTF-8 alone would not satisfy the table.
  const std::vector<std::pair<std::string, const char*>> cases = {
      {base + std::string(1, '\0'), "NUL at the end"},
      {std::string(1, '\0') + base, "NUL in front"},
      {base + "\r\n", "CR LF at the end"},
      {base + "\n", "line feed at the end"},
      {" " + base, "space in front"},
      {base + " ", "space at the end"},
      {"velquarin-local://launch\\?target=" + target, "backslash before the query"},
      {"velquarin-local:\\\\launch?target=" + target, "backslashes for slashes"},
      {"velquarin-local://launch?target=" + target + "&x=\xC3\xA9", "non-ASCII elsewhere"},
      {"velquarin-local://launch?target=" + target + "&x=%C3",
       "broken UTF-8 in another item's value"},
      {"velquarin-local://%FF@launch?target=" + target, "broken UTF-8 in the user part"},
      {"velquarin-local://launch?target=" + target + "%", "lone percent at the end"},
      {"velquarin-local://launch?target=" + target + "%C3%A9", "escaped non-ASCII in the target"},
      {"velquarin-local://launch?target=" + target + "%C3", "target ends in broken UTF-8"},
      {"velquarin-local://launch?target=" + target + "%ED%A0%80", "escaped surrogate"},
      {"velquarin-local://launch?target=" + target + "%C0%AF", "overlong slash"},
      {"velquarin-local://launch?target=" + target + "%F4%90%80%80", "past U+10FFFF"},
      {"velquarin-local://launch?target=" + target + "%F0%9F%98%80", "a non-BMP character"},
      {"velquarin-local://launch?target=" + target + "%0D%0A", "escaped CR LF"},
      {"velquarin-local://launch?target=" + target + "%09", "escaped tab"},
      {"velquarin-local://launch?target=" + target + "%20", "escaped space"},
      {"velquarin-local://launch?target=" + target + "%5C", "escaped backslash"},
      {"velquarin-local://launch?target=" + target + "%7C", "escaped bar"},
      {"velquarin-local://launch\xEF\xBC\x9Ftarget=" + target, "fullwidth question mark"},
      {"velquarin-local://launch?target\xEF\xBC\x9D" + target, "fullwidth equals sign"},
      {"velquarin-local://launch?targ%C3%A9t=" + target, "a name that is not target"},
      {"velquarin-local://launch?target%00=" + target, "NUL in the name"},
  };
  // The links are std::string, which carries its length, so the rows with a NUL in front or at the
  // end reach the validator whole.
  for (const auto& [link, why] : cases) {
    EXPECT_FALSE(validateOnEveryPath(link).accepted) << why << "\n  link: " << link;
  }
}

// Links on allowed hosts that another parser, the platform's among them, reads as another link,
// each beside the nearest link that stays accepted.
TEST(LaunchLinkAttack, ReadingsOfOtherParsersNextToTheNearestAcceptedLink) {
  const std::string target = percentEncoded(kServiceTarget);
  const std::string link = "velquarin-local://launch";
  const std::string evil = percentEncoded("http://evil.example" + kPath);
  struct Pair {
    std::string rejected;
    std::string accepted;
    const char* why;
  };
  const std::vector<Pair> cases = {
      // The platform keeps 16 bits of a port: 65979 is 443 to it, 65536 is 0.
      {linkFor("http://localhost:65536" + kPath), linkFor("http://localhost:65535" + kPath),
       "a port past 65535"},
      {linkFor("http://localhost:65979" + kPath), linkFor("http://localhost:443" + kPath),
       "a port the platform reads as 443"},
      {linkFor("http://localhost:0065536" + kPath), linkFor("http://localhost:0065535" + kPath),
       "leading zeros: the value counts"},
      {linkFor("http://localhost:4294967297" + kPath), linkFor("http://localhost:1" + kPath),
       "a port that wraps at 32 bits"},
      {link + ":65536?target=" + target, link + ":65535?target=" + target,
       "the link's own port past 65535"},
      {link + ":99999999999999999999?target=" + target,
       link + ":00000000000000000080?target=" + target, "the link's own port past 64 bits"},
      // An escaped delimiter in the path is a different resource to a server.
      {linkFor("https://" + kService + "/spacemap%2Fpreloader.swf"),
       linkFor("https://" + kService + "/spacemap/%70reloader.swf"), "an escaped slash"},
      {linkFor("https://" + kService + "/spacemap%2fpreloader.swf"),
       linkFor("https://" + kService + "/spacemap/preloader%2eswf"), "in lower case"},
      {linkFor("https://" + kService + "/%73pacemap%2F%70reloader.swf"),
       linkFor("https://" + kService + "/%73pacemap/%70reloader.swf"), "among other escapes"},
      // The platform cuts a name at an escaped NUL and drops a byte-order mark in front: it
      // sees two "target" items and takes the first.
      {link + "?target%00=" + evil + "&target=" + target,
       link + "?target0=" + evil + "&target=" + target, "an escaped NUL in a name"},
      {link + "?%EF%BB%BFtarget=" + evil + "&target=" + target,
       link + "?%3Ftarget=" + evil + "&target=" + target, "a byte-order mark in front of a name"},
      {link + "?target%7F=" + evil + "&target=" + target,
       link + "?target%7E=" + evil + "&target=" + target, "DEL, just past printable ASCII"},
      {link + "?%1Ftarget=" + evil + "&target=" + target,
       link + "?%21target=" + evil + "&target=" + target, "just below printable ASCII"},
      {link + "?n%C3%A3o=1&target=" + target, link + "?nao=1&target=" + target,
       "any name that is not ASCII"},
      {link + "?target=" + target + "&%0D%0A", link + "?target=" + target + "&%20",
       "a name without a value"},
      // PHP's parse_str drops the spaces in front of a name ("+" is one), reads "." and inner
      // spaces as "_" and cuts the name at a "[": it sees another "target" item and keeps the
      // last one.
      {link + "?target=" + target + "&+target=" + evil,
       link + "?target=" + target + "&target+=" + evil, "a plus in front: PHP drops it"},
      {link + "?+target=" + evil + "&target=" + target,
       link + "?-target=" + evil + "&target=" + target, "before the target item"},
      {link + "?target=" + target + "&++target=" + evil,
       link + "?target=" + target + "&++_target=" + evil, "two pluses"},
      {link + "?target=" + target + "&%20target=" + evil,
       link + "?target=" + target + "&%2Btarget=" + evil,
       "an escaped space; an escaped plus stays"},
      {link + "?target=" + target + "&%20%20target=" + evil,
       link + "?target=" + target + "&%20.target=" + evil, "two escaped spaces; a dot is a _"},
      {link + "?target=" + target + "&target%5B%5D=" + evil,
       link + "?target=" + target + "&target%5D=" + evil, "an array item"},
      {link + "?target=" + target + "&target%5Bx%5D=" + evil,
       link + "?target=" + target + "&targe%5Bt%5D=" + evil, "an array item with a key"},
      {link + "?target=" + target + "&+%20target%5B", link + "?target=" + target + "&+%20targe%5B",
       "spaces, a bracket, no value"},
      // ".local" names that are no DNS names.
      {linkFor("http://.local" + kPath), linkFor("http://a.local" + kPath), "no label"},
      {linkFor("http://..local" + kPath), linkFor("http://a.b.local" + kPath), "two empty labels"},
      {linkFor("http://a..local" + kPath), linkFor("http://a.0.local" + kPath), "an empty label"},
      {linkFor("http://-.local" + kPath), linkFor("http://a-b.local" + kPath), "a lone hyphen"},
      {linkFor("http://printer-.local" + kPath), linkFor("http://printer-1.local" + kPath),
       "a hyphen at the end"},
      {linkFor("http://" + std::string(64, 'a') + ".local" + kPath),
       linkFor("http://" + std::string(63, 'a') + ".local" + kPath), "a label of 64"},
      // ".local" names that start like an IPv4 address: Boost.URL 1.81 takes the address for the
      // host and the rest, a port included, for the path.
      {linkFor("http://8.8.8.8.local" + kPath), linkFor("http://1.2.3.local" + kPath),
       "a public address in front of .local"},
      {linkFor("http://127.0.0.1.local:81" + kPath), linkFor("http://10-0-0-5.local:81" + kPath),
       "loopback in front, with a port"},
      {linkFor("http://1.1.1.1x.local" + kPath), linkFor("http://printer2.local" + kPath),
       "letters after the fourth run"},
      {linkFor("http://01.2.3.4-a.local" + kPath), linkFor("http://0.local" + kPath),
       "a leading zero and a hyphen"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(validateOnEveryPath(c.rejected).accepted) << c.why << "\n  link: " << c.rejected;
    EXPECT_TRUE(isAcceptedHere(validateOnEveryPath(c.accepted), carriesPlainHttp(c.accepted)))
        << c.why << ", nearest accepted link\n  link: " << c.accepted;
  }
}

// The inputs run to megabytes, so a step that rescans the rest of the link for each item, escape
// or at sign would show up as a test that hardly ends, and recursion by item as a crash.
TEST(LaunchLinkAttack, HugeInputsAreRejectedWithoutHarm) {
  const std::string target = percentEncoded(kServiceTarget);
  // The shifts count in units of 1,048,576, so 8 << 20 is 8,388,608 bytes. In the two rows with
  // "%3F" the escape decodes to a question mark, which puts the long part in the target's query
  // and leaves its path as it was.
  const std::vector<std::pair<std::string, const char*>> cases = {
      {std::string(8 << 20, 'a'), "a long word"},
      {"velquarin-local://launch?target=" + target + "%3F" + std::string(4 << 20, 'a'),
       "a target of four million units"},
      {"velquarin-local://launch?target=" + target + "%3F" +
           [] {
             std::string s;
             // "%2561" decodes once to "%61", itself an escape for "a". The link therefore carries
             // 6,291,456 bytes of these, and the target still holds 3,145,728 bytes of escapes
             // after the first decoding.
             for (int i = 0; i < (1 << 20); ++i) s += "%2561";
             return s;
           }(),
       "a million escaped escapes"},
      {"velquarin-local://" + std::string(4 << 20, '@') + "launch?target=" + target,
       "millions of at signs"},
      {"velquarin-local://launch?target=" +
           [] {
             std::string s;
             // This makes 262,144 copies, 1,835,008 bytes, without an ampersand, so they form a
             // single item. Split at its first equals sign, it has the name "target" and all the
             // other copies as its value, which is no URL.
             for (int i = 0; i < (1 << 18); ++i) s += "target=";
             return s;
           }(),
       "nested-looking targets"},
  };
  for (const auto& [link, why] : cases) {
    // The link is left out of the message, unlike in the tests above, because it would print
    // megabytes; the helper's own messages show at most its first 160 bytes.
    EXPECT_FALSE(validateOnEveryPath(link).accepted) << why;
  }

  // The counterpart that must pass: 4,194,304 empty items and then one good target. Size alone is
  // therefore no ground for refusal, and a length limit below about four megabytes, or a cap on
  // the number of items, would fail here. An empty item must also not count as a second target.
  const std::string manyItems =
      "velquarin-local://launch?" + std::string(4 << 20, '&') + "target=" + target;
  EXPECT_TRUE(validateOnEveryPath(manyItems).accepted) << "empty items are no target items";
}

}  // namespace
}  // namespace velquarin
