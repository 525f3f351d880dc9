// Random changes to valid links, through the same checks as the fuzzer's, from a fixed seed: CI
// keeps probing the validator without a fuzzing run, and a failure repeats on every machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link_mutator.hpp"
#include "link_oracle.hpp"
#include "validation/launch_link.hpp"
#include "validation/service_domain.hpp"

namespace velquarin::oracle {
namespace {

const std::string kService(kServiceDomain);
const std::string kPath = "/spacemap/preloader.swf";

std::vector<std::string> validTargets() {
  return {
      "https://" + kService + kPath,
      "https://www." + kService + ":443" + kPath + "?lang=pt-BR&x=%2F#start",
      "HTTPS://" + kService + ":0443/%73pacemap/%70reloader%2Eswf",
      "http://localhost:81" + kPath + "?a=1&b=2",
      "http://127.0.0.1" + kPath,
      "http://10.1.2.3:8080" + kPath,
      "http://172.16.0.1" + kPath,
      "http://172.31.255.255" + kPath,
      "http://192.168.0.10" + kPath,
      "http://printer.local" + kPath,
      "http://my-printer.2nd-floor.local:65535" + kPath,
  };
}

std::vector<std::string> validLinks(const std::vector<std::string>& targets) {
  std::vector<std::string> links;
  links.reserve(targets.size() + 2);
  for (const auto& target : targets) links.push_back(linkCarrying(target));
  links.push_back("velquarin-local://launch?target=https://" + kService + kPath);
  const std::string escaped = linkCarrying(targets.front());
  links.push_back("VELQUARIN-LOCAL://me:pw@LAUNCH:065535/x?a%20b=1&t%61rget=" +
                  escaped.substr(escaped.find('=') + 1) + "&b#f");
  return links;
}

TEST(RandomLinks, ChangedValidLinksKeepEveryInvariant) {
  constexpr std::uint64_t kSeed = 0x5EED2024;
  constexpr int kCases = 60'000;

  std::vector<std::string> tokens = readDictionary(VELQUARIN_FUZZ_DICTIONARY);
  ASSERT_FALSE(tokens.empty()) << VELQUARIN_FUZZ_DICTIONARY;
  tokens.push_back(kService);
  tokens.push_back("www." + kService);

  const std::vector<std::string> targets = validTargets();
  const std::vector<std::string> links = validLinks(targets);
  LinkMutator mutator(kSeed, tokens);

  int accepted = 0;
  int faults = 0;
  for (int i = 0; i < kCases && faults < 10; ++i) {
    // Half the cases change the link as it stands; the other half change the decoded target and
    // escape it into a link, which reaches the target's rules far more often.
    std::string link;
    if (i % 2 == 0) {
      link = mutator.mutate(links[mutator.below(links.size())], links[mutator.below(links.size())]);
    } else {
      link = linkCarrying(mutator.mutate(targets[mutator.below(targets.size())],
                                         targets[mutator.below(targets.size())]));
    }
    if (const auto fault = checkLaunchLink(link)) {
      ADD_FAILURE() << "case " << i << ": " << *fault << "\n  link: " << printable(link);
      ++faults;
    }
    if (validateLaunchLink(link).accepted) ++accepted;
  }

  // Some hundreds of each verdict at the least, or the cases say little about one of them
  // (about one in twenty is accepted).
  EXPECT_GT(accepted, kCases / 100);
  EXPECT_LT(accepted, kCases - kCases / 100);
}

}  // namespace
}  // namespace velquarin::oracle
