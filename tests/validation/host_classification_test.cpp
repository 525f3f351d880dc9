/*
 * Holds classifyHost to a table of host spellings with the two flags expected for each, and to one
 * call with no host at all. Spellings that match sit among near misses that differ by a character,
 * a dot or a number just past a range, so a looser or a stricter comparison fails on a named row.
 * The service's rows are built from kService and follow it if the domain changes.
 */
#include "validation/host_classification.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_builder.hpp"

namespace velquarin {
namespace {

using testing::kService;

// No row sets both flags; a host with both false belongs to neither kind.
struct HostCase {
  std::string host;
  bool isPrivateNetwork;
  bool isServiceHost;
};

TEST(ClassifyHost, NamesEachHostItsKind) {
  // The label after the last dot, to show that the service's ending alone does not match. kService
  // needs a dot: without one, npos + 1 wraps to 0 and this would be the whole service host, which
  // another row expects to match.
  const std::string topLevel = kService.substr(kService.rfind('.') + 1);
  const std::vector<HostCase> cases = {
      {"localhost", true, false},
      {"localhost.", false, false},
      {"localhosts", false, false},
      {"localhost1", false, false},
      {"printer.local", true, false},
      {"a.b.local", true, false},
      {"0.local", true, false},
      {"my-printer.local", true, false},
      {"1.2.3.local", true, false},
      {"10-0-0-5.local", true, false},
      {"printer2.local", true, false},
      {"a1.2.3.4.local", true, false},
      // Four runs of digits and dots in front: some parsers see an address and then a path.
      {"8.8.8.8.local", false, false},
      {"127.0.0.1.local", false, false},
      {"1.1.1.1x.local", false, false},
      {"1.1.1.1-x.local", false, false},
      {"01.2.3.4-a.local", false, false},
      {"1.2.3.4.5.local", false, false},
      {std::string(63, 'a') + ".local", true, false},
      {std::string(64, 'a') + ".local", false, false},
      {".local", false, false},
      {"..local", false, false},
      {"a..local", false, false},
      {".a.local", false, false},
      {"-.local", false, false},
      {"-a.local", false, false},
      {"a-.local", false, false},
      {"a.-b.local", false, false},
      {"a_b.local", false, false},
      {"a b.local", false, false},
      {"local", false, false},
      {"printer.local.", false, false},
      {"printer.locals", false, false},
      {"localprinter", false, false},
      {"my.local.example", false, false},
      {"127.0.0.1", true, false},
      {"127.255.0.9", true, false},
      {"10.0.0.1", true, false},
      {"10.255.255.255", true, false},
      {"192.168.1.20", true, false},
      {"172.16.0.1", true, false},
      {"172.31.200.200", true, false},
      {"0.0.0.0", false, false},
      {"172.15.0.1", false, false},
      {"172.32.0.1", false, false},
      {"192.169.0.1", false, false},
      {"11.0.0.1", false, false},
      {"100.64.0.1", false, false},
      {"8.8.8.8", false, false},
      {"10.example", false, false},
      {"127.example.org", false, false},
      {"192.168.evil", false, false},
      {"10.0.0.256", false, false},
      {"10.0.0", false, false},
      {"10.0.0.1.2", false, false},
      {"127.1", false, false},
      {"127.0.0.1.", false, false},
      {".127.0.0.1", false, false},
      {"127..0.1", false, false},
      {"010.0.0.1", false, false},
      {"172.016.0.1", false, false},
      {"10.0.0.01", false, false},
      {"1000.0.0.1", false, false},
      {"10.0.0.1000", false, false},
      {"0x0a.0.0.1", false, false},
      {"::1", false, false},
      {"[::1]", false, false},
      {"", false, false},
      {kService, false, true},
      {"www." + kService, false, true},
      {"www2." + kService, false, false},
      {"api." + kService, false, false},
      {"www.www." + kService, false, false},
      {kService + ".", false, false},
      {"www." + kService + ".", false, false},
      {"x" + kService, false, false},
      {"wwwx" + kService, false, false},
      {"www" + kService, false, false},
      {kService.substr(1), false, false},
      {topLevel, false, false},
  };
  // A failed expectation does not stop the loop, so one run reports every wrong row, by its host.
  for (const auto& c : cases) {
    const HostClass result = classifyHost(c.host);
    EXPECT_EQ(result.isPrivateNetwork, c.isPrivateNetwork) << "host \"" << c.host << '"';
    EXPECT_EQ(result.isServiceHost, c.isServiceHost) << "host \"" << c.host << '"';
  }
}

// A missing host is a different input from the table's empty string, which is a host of no
// characters; both have to give two false flags.
TEST(ClassifyHost, AbsentHostIsNeither) {
  const HostClass result = classifyHost(std::nullopt);
  EXPECT_FALSE(result.isPrivateNetwork);
  EXPECT_FALSE(result.isServiceHost);
}

}  // namespace
}  // namespace velquarin
