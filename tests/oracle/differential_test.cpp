// Our validator against the allow-list read through uriparser, and curl against uriparser on the
// targets it accepts. Where the validator and uriparser differ, one of our strict readings must
// be the cause; the first table lists those cases with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link_oracle.hpp"
#include "validation/launch_link.hpp"
#include "validation/service_domain.hpp"

namespace velquarin::oracle {
namespace {

// A std::string, so that the lines below can join it with literals by +. The constants are built
// in the order they stand.
const std::string kService(kServiceDomain);
const std::string kPath = "/spacemap/preloader.swf";
const std::string kServiceTarget = "https://" + kService + kPath;
// linkCarrying escapes all but ASCII letters and digits, so the first "=" in this link is the one
// behind "target", at index 31. An "=" inside the target would stand as %3D.
const std::string kServiceLink = linkCarrying(kServiceTarget);
// The target as it stands in kServiceLink, behind "target=".
const std::string kEscapedTarget = kServiceLink.substr(kServiceLink.find('=') + 1);
// The offset comes from kServiceLink but cuts another link. That works because linkCarrying starts
// both with the same 32 characters, so either target begins at index 32.
const std::string kEscapedEvil =
    linkCarrying("http://evil.example" + kPath).substr(kServiceLink.find('=') + 1);

// A link that uriparser's reading accepts and the validator must refuse, with the strict reading
// that has to account for it. why only goes into failure messages.
struct StrictCase {
  std::string link;
  StrictReading reading;
  const char* why;
};

// Holds each link to four statements: the oracle accepts it, the validator refuses it,
// strictReadingAgainst names the listed reading, and findFault therefore reports nothing.
TEST(Differential, OurStrictReadingsAreTheOnlyDisagreements) {
  // strictReadingAgainst gives the first reading that applies in its own order, so a link here
  // must not break an earlier one as well. Items with kEscapedEvil bring a second target under a
  // name that does not decode to plain "target", so the oracle still counts one. The link port
  // 0065979 is 65536 + 443: cut to 16 bits it would look like 443.
  const std::vector<StrictCase> cases = {
      {"velquarin-local://l%61unch?target=" + kEscapedTarget, StrictReading::kLinkHostAsWritten,
       "an escaped letter in the link's host"},
      {"velquarin-local://%6C%61%75%6E%63%68?target=" + kEscapedTarget,
       StrictReading::kLinkHostAsWritten, "the link's host written all in escapes"},
      {kServiceLink + "&x=%FF", StrictReading::kTextNotUtf8, "a byte that starts no character"},
      {kServiceLink + "&x=%C3", StrictReading::kTextNotUtf8, "a character cut short"},
      {kServiceLink + "&x=%ED%A0%80", StrictReading::kTextNotUtf8, "an encoded surrogate"},
      {kServiceLink + "&x=%C0%AF", StrictReading::kTextNotUtf8, "an overlong slash"},
      {kServiceLink + "&x=%F4%90%80%80", StrictReading::kTextNotUtf8, "past U+10FFFF"},
      // Found by the fuzzer in the oracle, whose decoder took the old five-byte lead F8 for F0.
      {kServiceLink + "&x=%F8%9F%98%80", StrictReading::kTextNotUtf8, "a lead byte past F4"},
      {"velquarin-local://%FF@launch?target=" + kEscapedTarget, StrictReading::kTextNotUtf8,
       "the link's user part"},
      {linkCarrying("https://www%2E" + kService + kPath), StrictReading::kTargetHostNotPlain,
       "an escaped dot that decodes to the www. host"},
      {linkCarrying("https://%73" + kService.substr(1) + kPath), StrictReading::kTargetHostNotPlain,
       "an escaped letter of the service domain"},
      {linkCarrying("http://%6Cocalhost" + kPath), StrictReading::kTargetHostNotPlain,
       "localhost with an escaped letter"},
      {linkCarrying("http://%31%32%37.0.0.1" + kPath), StrictReading::kTargetHostNotPlain,
       "loopback written in escapes"},
      {linkCarrying("http://evil.example%2F.local" + kPath), StrictReading::kTargetHostNotPlain,
       "an escaped slash in front of .local"},
      {linkCarrying("http://evil.example%00.local" + kPath), StrictReading::kTargetHostNotPlain,
       "an escaped NUL in front of .local"},
      {linkCarrying("http://evil_host.local" + kPath), StrictReading::kTargetHostNotPlain,
       "an underscore"},
      {linkCarrying("http://ev~il.local" + kPath), StrictReading::kTargetHostNotPlain, "a tilde"},
      {linkCarrying("http://evil.example!.local" + kPath), StrictReading::kTargetHostNotPlain,
       "a sub-delimiter"},
      {linkCarrying("https://" + kService + ":" + kPath), StrictReading::kEmptyPort,
       "the service host with an empty port"},
      {linkCarrying("http://localhost:" + kPath), StrictReading::kEmptyPort,
       "a private host with an empty port"},
      {linkCarrying("http://localhost:65536" + kPath), StrictReading::kPortPastLast,
       "a private host's port past 65535"},
      {"velquarin-local://launch:0065979?target=" + kEscapedTarget, StrictReading::kPortPastLast,
       "the link's own port past 65535"},
      {linkCarrying("https://" + kService + "/spacemap%2Fpreloader.swf"),
       StrictReading::kEscapedDelimiter, "an escaped slash in the path"},
      {linkCarrying("http://localhost/spacemap%2fpreloader.swf"), StrictReading::kEscapedDelimiter,
       "in lower case on a private host"},
      {"velquarin-local://launch?target%00=" + kEscapedEvil + "&target=" + kEscapedTarget,
       StrictReading::kNameNotPrintable, "an escaped NUL after a name"},
      {"velquarin-local://launch?%EF%BB%BFtarget=" + kEscapedEvil + "&target=" + kEscapedTarget,
       StrictReading::kNameNotPrintable, "a byte-order mark in front of a name"},
      {"velquarin-local://launch?%7F&target=" + kEscapedTarget, StrictReading::kNameNotPrintable,
       "DEL as a name without a value"},
      {kServiceLink + "&+target=" + kEscapedEvil, StrictReading::kNameReadAsTargetByPhp,
       "a plus in front of a name, a space PHP drops"},
      {"velquarin-local://launch?%20%20target=" + kEscapedEvil + "&target=" + kEscapedTarget,
       StrictReading::kNameReadAsTargetByPhp, "escaped spaces in front"},
      {kServiceLink + "&target%5B%5D=" + kEscapedEvil, StrictReading::kNameReadAsTargetByPhp,
       "PHP's array syntax"},
      {kServiceLink + "&target%5Bx%5D", StrictReading::kNameReadAsTargetByPhp,
       "an array item with a key and no value"},
      {linkCarrying("http://.local" + kPath), StrictReading::kLocalNameNotDns, "no label"},
      {linkCarrying("http://a..local" + kPath), StrictReading::kLocalNameNotDns, "an empty label"},
      {linkCarrying("http://-.local" + kPath), StrictReading::kLocalNameNotDns, "a lone hyphen"},
      {linkCarrying("http://" + std::string(64, 'a') + ".local" + kPath),
       StrictReading::kLocalNameNotDns, "a label of 64"},
      {linkCarrying("http://8.8.8.8.local" + kPath), StrictReading::kLocalNameLikeIpv4,
       "a public address in front of .local"},
      {linkCarrying("http://127.0.0.1.local:81" + kPath), StrictReading::kLocalNameLikeIpv4,
       "loopback in front, with a port"},
      {linkCarrying("http://1.1.1.1x.local" + kPath), StrictReading::kLocalNameLikeIpv4,
       "letters after the fourth run"},
      {linkCarrying("http://01.2.3.4-a.local" + kPath), StrictReading::kLocalNameLikeIpv4,
       "a leading zero and a hyphen"},
  };
  for (const auto& c : cases) {
    const OracleVerdict second = judgeWithUriparser(c.link);
    EXPECT_TRUE(second.accepted) << c.why << ": " << second.reason << "\n  link: " << c.link;
    EXPECT_FALSE(validateLaunchLink(c.link).accepted) << c.why << "\n  link: " << c.link;
    EXPECT_EQ(strictReadingAgainst(c.link), c.reading)
        << c.why << ", expected: " << describe(c.reading) << "\n  link: " << c.link;
    // findFault excuses the rejection as soon as some strict reading applies, whichever it is; the
    // line above pins down which one.
    EXPECT_EQ(findFault(c.link, validateLaunchLink(c.link)), std::nullopt) << c.why;
  }
}

TEST(Differential, BothAcceptEveryAllowedFormWithTheSameTarget) {
  // Several of these sit on an edge: 172.16 and 172.31 are the first and last private second
  // octets, 65535 the last port, 63 characters the longest DNS label. Zeros in front of a port do
  // not count, so 00065535 is 65535.
  const std::vector<std::string> targets = {
      kServiceTarget,
      "https://www." + kService + kPath,
      "https://" + kService + ":443" + kPath,
      "https://" + kService + ":000443" + kPath + "?lang=pt-BR&x=%2F#start",
      "HTTPS://WWW." + kService + kPath,
      "https://" + kService + "/spacemap/%70reloader%2Eswf",
      "http://localhost:81" + kPath,
      "http://127.0.0.1" + kPath,
      "http://10.1.2.3:8080" + kPath,
      "http://172.16.0.1" + kPath,
      "http://172.31.255.255:65535" + kPath,
      "http://192.168.0.10" + kPath,
      "http://Printer.Local" + kPath,
      "http://my-printer.2nd-floor.local:0" + kPath,
      "http://" + std::string(63, 'a') + ".local:00065535" + kPath,
  };
  std::vector<std::string> links;
  links.reserve(targets.size() + 2);
  for (const auto& target : targets) links.push_back(linkCarrying(target));
  // ":" and "/" may stand in a query as they are, and kServiceTarget has no "&" or "#" that would
  // end the value early.
  links.push_back("velquarin-local://launch?target=" + kServiceTarget);  // left unescaped
  // What the rules leave open, in one link: capitals, user information, a port, a path, a
  // fragment. The query splits into "a" without a value, "t%61rget", which decodes to "target",
  // and an item with empty name and value.
  links.push_back("VELQUARIN-LOCAL://me:pw@LAUNCH:1/x?a&t%61rget=" + kEscapedTarget + "&=#f");

  for (const auto& link : links) {
    const LaunchVerdict ours = validateLaunchLink(link);
    const OracleVerdict second = judgeWithUriparser(link);
    EXPECT_TRUE(ours.accepted) << link;
    EXPECT_TRUE(second.accepted) << second.reason << "\n  link: " << link;
    EXPECT_EQ(ours.target, second.target) << link;
    EXPECT_EQ(findFault(link, ours), std::nullopt) << link;
  }
}

// Both sides must refuse these links, and the oracle for the expected reason. Without the reason a
// case could pass through an unrelated slip, such as a link that does not parse.
TEST(Differential, UriparserSeesWhyANearMissIsRejected) {
  const std::string prefix = kServiceTarget + "?pad=";
  // 8193 ASCII characters are 8193 UTF-16 units, one past the limit. The subtraction is unsigned,
  // so the prefix must not be longer than 8193.
  const std::string tooLong = prefix + std::string(8193 - prefix.size(), 'a');
  struct NearMiss {
    std::string link;
    const char* reason;  // part of the oracle's reason
  };
  const std::vector<NearMiss> cases = {
      {linkCarrying("http://" + kService + kPath), "not a private host"},
      {linkCarrying("https://localhost" + kPath), "not the service host"},
      {linkCarrying("https://" + kService + ":444" + kPath), "port 444"},
      {linkCarrying("https://" + kService + ":65979" + kPath), "port 65979"},
      {linkCarrying("https://" + kService + "@evil.example" + kPath), "user information"},
      {linkCarrying("https://@" + kService + kPath), "user information \"\""},
      {linkCarrying("https://" + kService + "/spacemap/./preloader.swf"), "path"},
      {linkCarrying("https://" + kService + "/spacemap/Preloader.swf"), "path"},
      {linkCarrying("http://127.1" + kPath), "not a private host"},
      {linkCarrying("http://010.0.0.1" + kPath), "not a private host"},
      {linkCarrying("http://172.32.0.1" + kPath), "not a private host"},
      {linkCarrying("http://[::1]" + kPath), "IP literal"},
      {linkCarrying("https://evil.example\\@" + kService + kPath), "cannot parse the target"},
      {linkCarrying(tooLong), "longer than 8192"},
      {kServiceLink + "&target=" + kEscapedTarget, "2 target items"},
      {"velquarin-local://launch?Target=" + kEscapedTarget, "0 target items"},
      {"velquarin-local://launch?target", "without a value"},
      {"velquarin-local://launcher?target=" + kEscapedTarget, "the link's host"},
      {"not a url", "cannot parse the link"},
  };
  for (const auto& c : cases) {
    const OracleVerdict second = judgeWithUriparser(c.link);
    EXPECT_FALSE(second.accepted) << c.link;
    EXPECT_NE(second.reason.find(c.reason), std::string::npos)
        << "expected \"" << c.reason << "\", got \"" << second.reason << "\"\n  link: " << c.link;
    EXPECT_FALSE(validateLaunchLink(c.link).accepted) << c.link;
    EXPECT_EQ(checkLaunchLink(c.link), std::nullopt) << c.link;
  }
}

// The checks must be able to fail: verdicts that a broken validator could give are caught.
TEST(Differential, FindsTheFaultInAForgedVerdict) {
  const std::string evilTarget = "https://evil.example" + kPath;
  const std::string prefix = kServiceTarget + "?pad=";
  const std::string tooLong = prefix + std::string(8193 - prefix.size(), 'a');
  // findFault reads accepted and target of a verdict, so the forged ones set these two and leave
  // refusedBy at its default.
  struct Forged {
    std::string link;
    LaunchVerdict verdict;
    const char* fault;  // part of the reported fault
  };
  const std::vector<Forged> cases = {
      {linkCarrying(evilTarget), {true, evilTarget}, "evil.example"},
      {linkCarrying("https://user@" + kService + kPath),
       {true, "https://user@" + kService + kPath},
       "user information"},
      {kServiceLink, {true, "https://www." + kService + kPath}, "not uriparser's decoding"},
      {kServiceLink, {true, kServiceTarget + " "}, "RFC 3986 refuses"},
      {kServiceLink, {true, "ftp://" + kService + kPath}, "does not start with"},
      {linkCarrying(tooLong), {true, tooLong}, "longer than 8192"},
      {kServiceLink, {false, ""}, "rejected, though uriparser's reading allows it"},
      {kServiceLink, {false, kServiceTarget}, "hands on a target"},
      {linkCarrying("http://localhost:65536" + kPath),
       {true, "http://localhost:65536" + kPath},
       "past 65535"},
      {linkCarrying("http://-.local" + kPath), {true, "http://-.local" + kPath}, "no DNS name"},
      {linkCarrying("http://8.8.8.8.local" + kPath),
       {true, "http://8.8.8.8.local" + kPath},
       "starts like an IPv4 address"},
      {linkCarrying("http://localhost/spacemap%2Fpreloader.swf"),
       {true, "http://localhost/spacemap%2Fpreloader.swf"},
       "escaped delimiter"},
  };
  for (const auto& c : cases) {
    const auto fault = findFault(c.link, c.verdict);
    // ASSERT, as the next line dereferences fault. It ends the whole test, so the cases behind a
    // failing one are not tried.
    ASSERT_TRUE(fault) << "expected \"" << c.fault << "\"\n  link: " << c.link;
    EXPECT_NE(fault->find(c.fault), std::string::npos) << *fault;
  }
}

// curl is the check on every accepted target that uriparser might share a blind spot with; it must
// see through what uriparser takes as written, and agree where the two only spell alike.
TEST(Differential, CurlReadsTargetsAsUriparserDoesOrSaysWhere) {
  struct CurlCase {
    std::string target;
    std::string disagreement;  // part of it; empty when curl agrees
  };
  const std::vector<CurlCase> cases = {
      {kServiceTarget, ""},
      {"HTTPS://WWW." + kService + ":000443" + kPath + "?a=1#f", ""},
      {"http://localhost:0" + kPath, ""},
      {"https://" + kService + "/spacemap/%70reloader.swf", ""},
      {"http://127.1" + kPath, "host \"127.0.0.1\""},
      {"http://010.0.0.1" + kPath, "host \"8.0.0.1\""},
      {"http://0x7f.0.0.1" + kPath, "host \"127.0.0.1\""},
      {"http://localhost:65536" + kPath, "refuses"},
      {"http://localhost:" + kPath, ""},  // no port to either
      {"https://" + kService + "/spacemap/../spacemap/preloader.swf", "path \"" + kPath},
      {"https://" + kService + "/spacemap/./preloader.swf", "path"},
      {"https://user@" + kService + kPath, "user information"},
      {"https://:@" + kService + kPath, "user information"},
      {"https://" + kService + kPath + std::string(1, '\0'), "refuses"},
  };
  for (const auto& c : cases) {
    const auto disagreement = curlDisagreement(c.target);
    // An empty text is found in any string, so agreement needs a branch of its own.
    if (c.disagreement.empty()) {
      EXPECT_EQ(disagreement, std::nullopt) << printable(c.target);
    } else {
      ASSERT_TRUE(disagreement) << printable(c.target);
      EXPECT_NE(disagreement->find(c.disagreement), std::string::npos)
          << *disagreement << "\n  target: " << printable(c.target);
    }
  }
}

// Lists the regular files directly in the corpus directory; subdirectories are not entered. A
// directory that cannot be opened makes directory_iterator throw, which fails the calling test.
std::vector<std::filesystem::path> corpusFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(VELQUARIN_FUZZ_CORPUS_DIR)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // directory_iterator gives no fixed order; sorting keeps the failure output the same from run to
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

// The file byte for byte, including a line break at its end, which then counts as part of the
// seed. A file that cannot be opened gives an empty string.
std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each seed is checked as the fuzzer checks its inputs: as a link, and as the target of one.
TEST(FuzzCorpus, EverySeedPassesTheChecks) {
  const auto files = corpusFiles();
  // An empty directory would let the loop pass without checking a thing.
  ASSERT_FALSE(files.empty()) << VELQUARIN_FUZZ_CORPUS_DIR;
  for (const auto& file : files) {
    const std::string seed = contents(file);
    EXPECT_EQ(checkLaunchLink(seed), std::nullopt) << file;
    EXPECT_EQ(checkLaunchLink(linkCarrying(seed)), std::nullopt) << file << " as a target";
  }
}

// A seed that lands on the wrong side of the rules it was written for no longer guides the
// fuzzer there. The seeds spell out the default service domain.
TEST(FuzzCorpus, SeedsLandWhereTheirNamesSay) {
  // The verdicts depend on kServiceDomain: under another one, seeds of accepted links that name
  // the default domain would be refused. GTEST_SKIP returns from the test here.
  if (kServiceDomain != "sorvanta.com.br") GTEST_SKIP() << "seeds name another service domain";
  for (const auto& file : corpusFiles()) {
    const std::string name = file.filename().string();
    const std::string seed = contents(file);
    // The prefix of the file name states the verdict due. link- and miss- seeds are whole links,
    // target- seeds bare targets that must be wrapped first. Other names get no check in this
    // test.
    if (name.starts_with("link-")) EXPECT_TRUE(validateLaunchLink(seed).accepted) << name;
    if (name.starts_with("miss-")) EXPECT_FALSE(validateLaunchLink(seed).accepted) << name;
    if (name.starts_with("target-")) {
      EXPECT_TRUE(validateLaunchLink(linkCarrying(seed)).accepted) << name;
    }
  }
}

}  // namespace
}  // namespace velquarin::oracle
