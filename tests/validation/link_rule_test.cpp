/*
 * Checks that the validator reports the rule a launch link broke, not merely that it refused the
 * link. The table rows are either whole links written out raw or targets that linkFor() escapes
 * into a link. Each link goes through validateOnEveryPath(), and the verdict's accepted flag and
 * refusedBy are held against the row. Expectations for targets on the player's own network depend
 * on kAcceptsLocalTargets, while the other rows hold in either build. The last test guards the
 * rule names that the table tests compare by.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "every_path.hpp"
#include "link_builder.hpp"
#include "validation/launch_link.hpp"
#include "validation/local_targets.hpp"

namespace velquarin {
namespace {

using testing::kPath;
using testing::kService;
using testing::kServiceTarget;
using testing::linkFor;
using testing::validateOnEveryPath;

// For rows whose bytes must reach the link unescaped. linkFor() would turn the space of " x" into
// %20 and the "%" of "%4" into %25, so linkCharacters would have nothing to refuse.
const std::string kLinkStart = "velquarin-local://launch?target=";

TEST(LinkRule, NamesTheRuleThatRefusedTheLink) {
  struct Case {
    std::string link;
    LinkRule rule;
  };
  // Some rows break several rules and so pin which one is reported. The target with
  // "@evil.example" has both user information and a foreign host, and targetUserinfo is expected.
  // Likewise "&+target=1" is refused for its name, not as a second target.
  const std::vector<Case> cases = {
      {"", LinkRule::linkScheme},
      {"velquarin-local:launch?target=" + kServiceTarget, LinkRule::linkScheme},
      {"https://launch?target=x", LinkRule::linkScheme},
      {"velquarin-local://u%FF@launch?target=" + kServiceTarget, LinkRule::linkUserinfo},
      {"velquarin-local://lunch?target=" + kServiceTarget, LinkRule::linkHost},
      {"velquarin-local://launch.x?target=" + kServiceTarget, LinkRule::linkHost},
      {"velquarin-local://la%75nch?target=" + kServiceTarget, LinkRule::linkHost},
      {"velquarin-local://launch:65536?target=" + kServiceTarget, LinkRule::linkPort},
      {kLinkStart + kServiceTarget + " x", LinkRule::linkCharacters},
      {kLinkStart + "%4", LinkRule::linkCharacters},
      {"velquarin-local://launch?target%00=1&target=" + kServiceTarget, LinkRule::itemName},
      {linkFor(kServiceTarget) + "&+target=1", LinkRule::itemName},
      {"velquarin-local://launch?%20target=" + kServiceTarget, LinkRule::itemName},
      {"velquarin-local://launch?target%5B%5D=" + kServiceTarget, LinkRule::itemName},
      {"velquarin-local://launch?x=%C3&target=" + kServiceTarget, LinkRule::itemValue},
      {"velquarin-local://launch", LinkRule::targetMissing},
      {"velquarin-local://launch?Target=" + kServiceTarget, LinkRule::targetMissing},
      {"velquarin-local://launch#?target=" + kServiceTarget, LinkRule::targetMissing},
      {linkFor(kServiceTarget) + "&target=" + kServiceTarget, LinkRule::targetRepeated},
      {"velquarin-local://launch?target", LinkRule::targetEmpty},
      {"velquarin-local://launch?target=", LinkRule::targetEmpty},
      {linkFor(kServiceTarget + "?n=\xC3\xA9"), LinkRule::targetNotAscii},
      {linkFor(kServiceTarget + "?" + std::string(8192, 'a')), LinkRule::targetTooLong},
      {linkFor("ftp://" + kService + kPath), LinkRule::targetScheme},
      {linkFor("//" + kService + kPath), LinkRule::targetScheme},
      {linkFor("https://" + kService + "@evil.example" + kPath), LinkRule::targetUserinfo},
      {linkFor("https://a:b@" + kService + kPath), LinkRule::targetUserinfo},
      {linkFor("http://" + kService + kPath), LinkRule::targetHost},
      {linkFor("https://localhost" + kPath), LinkRule::targetHost},
      {linkFor("http://example.com" + kPath), LinkRule::targetHost},
      {linkFor("https://" + kPath), LinkRule::targetHost},
      {linkFor("http://[::1]" + kPath), LinkRule::targetHost},
      {linkFor("http://local%68ost" + kPath), LinkRule::targetHost},
      {linkFor("https://" + kService + ":444" + kPath), LinkRule::targetPort},
      {linkFor("http://localhost:" + kPath), LinkRule::targetPort},
      {linkFor("http://localhost:70000" + kPath), LinkRule::targetPort},
      {linkFor("http://localhost:80x" + kPath), LinkRule::targetPort},
      {linkFor(kServiceTarget + "?a b"), LinkRule::targetCharacters},
      {linkFor("https://" + kService + "/spacemap/Preloader.swf"), LinkRule::targetPath},
      {linkFor("https://" + kService + "/spacemap%2Fpreloader.swf"), LinkRule::targetPath},
      {linkFor("https://" + kService), LinkRule::targetPath},
  };
  for (const Case& c : cases) {
    const LaunchVerdict verdict = validateOnEveryPath(c.link);
    EXPECT_FALSE(verdict.accepted) << c.link;
    // Names make a failure readable. Equal names mean equal rules only while no two rules share
    // one, which the last test checks.
    EXPECT_EQ(linkRuleName(verdict.refusedBy), linkRuleName(c.rule)) << c.link;
  }
}

TEST(LinkRule, AnAcceptedLinkNamesNone) {
  // Both are https targets on the service's domain, so they pass whatever the local setting is.
  // The second spells out port 443; the table above has 444 refused.
  const std::vector<std::string> targets = {kServiceTarget,
                                            "https://www." + kService + ":443" + kPath};
  for (const std::string& target : targets) {
    const LaunchVerdict verdict = validateOnEveryPath(linkFor(target));
    EXPECT_TRUE(verdict.accepted) << target;
    EXPECT_EQ(verdict.refusedBy, LinkRule::none) << target;
  }
}

// VELQUARIN_LOCAL_TARGETS: where it is off, every target the rules take on the player's own
// network is refused by a rule of its own, and nothing else changes.
TEST(LinkRule, TargetsOnThePlayersNetworkFollowTheBuildsSetting) {
  // One build exercises only one of the two outcomes, so covering both takes a build with each
  // setting.
  const LinkRule local = kAcceptsLocalTargets ? LinkRule::none : LinkRule::targetLocal;
  struct Case {
    std::string target;
    LinkRule rule;
  };
  const std::vector<Case> cases = {
      {"http://localhost:81" + kPath, local},
      {"http://127.0.0.1" + kPath, local},
      {"http://10.1.2.3:8080" + kPath, local},
      {"http://172.31.255.255" + kPath, local},
      {"http://192.168.0.10" + kPath, local},
      {"http://Printer.Local" + kPath, local},
      {kServiceTarget, LinkRule::none},
      {"https://www." + kService + kPath, LinkRule::none},
      {"http://" + kService + kPath, LinkRule::targetHost},
      {"http://172.32.0.1" + kPath, LinkRule::targetHost},
      {"https://localhost" + kPath, LinkRule::targetHost},
      {"http://localhost:" + kPath, LinkRule::targetPort},
      {"http://localhost/spacemap/Preloader.swf", LinkRule::targetPath},
  };
  for (const Case& c : cases) {
    const LaunchVerdict verdict = validateOnEveryPath(linkFor(c.target));
    EXPECT_EQ(linkRuleName(verdict.refusedBy), linkRuleName(c.rule)) << c.target;
    EXPECT_EQ(verdict.accepted, c.rule == LinkRule::none) << c.target;
    // An accepted target comes back decoded and otherwise unchanged, so "Printer.Local" keeps its
    // capitals; a refused one leaves the field empty.
    EXPECT_EQ(verdict.target, verdict.accepted ? c.target : "") << c.target;
  }
}

// Logs and sites tell rules apart by their names, and people read the descriptions.
TEST(LinkRule, EveryRuleHasItsOwnNameAndASentence) {
  std::set<std::string_view> names;
  // Relies on none being the first value, targetLocal the last, and no gaps between them. A rule
  // added after targetLocal would go unchecked until this bound moves.
  for (int rule = static_cast<int>(LinkRule::none); rule <= static_cast<int>(LinkRule::targetLocal);
       ++rule) {
    const auto linkRule = static_cast<LinkRule>(rule);
    // insert() gives false in second when the name is already there, so a duplicate fails at the
    // later of the two rules.
    EXPECT_TRUE(names.insert(linkRuleName(linkRule)).second) << linkRuleName(linkRule);
    EXPECT_NE(linkRuleName(linkRule), "unknown");
    // Descriptions are only kept from being this text; unlike names, two equal ones would pass.
    EXPECT_NE(linkRuleDescription(linkRule), "regra desconhecida");
  }
}

}  // namespace
}  // namespace velquarin
