// Times the launch-link check against the same decision written on Boost.URL and on uriparser.
// With --verify it only checks that all three decide every input alike, and as expected.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_links.hpp"
#include "boost_url_peer.hpp"
#include "summary_reporter.hpp"
#include "uriparser_peer.hpp"
#include "validation/launch_link.hpp"

namespace {

using velquarin::LaunchVerdict;
using velquarin::bench::BenchLink;

struct Validator {
  const char* name;
  LaunchVerdict (*judge)(std::string_view);
};

constexpr std::array kValidators{
    Validator{"ours", velquarin::validateLaunchLink},
    Validator{"boost_url", velquarin::bench::judgeWithBoostUrl},
    Validator{"uriparser", velquarin::bench::judgeWithUriparser},
};

// Figures are only worth printing when every validator decides alike, and rightly.
bool allAgree(const std::vector<BenchLink>& links) {
  bool agree = true;
  for (const BenchLink& link : links) {
    const LaunchVerdict ours = velquarin::validateLaunchLink(link.link);
    for (const Validator& validator : kValidators) {
      const LaunchVerdict verdict = validator.judge(link.link);
      if (verdict.accepted != link.accepted || verdict.target != ours.target) {
        std::cerr << validator.name << " decides " << link.name << " (" << link.link.size()
                  << " bytes) otherwise: " << (verdict.accepted ? "accepted" : "rejected")
                  << ", expected " << (link.accepted ? "accepted" : "rejected") << '\n';
        agree = false;
      }
    }
  }
  return agree;
}

void timeValidator(benchmark::State& state, const Validator& validator, const std::string& link) {
  for (auto _ : state) {
    LaunchVerdict verdict = validator.judge(link);
    benchmark::DoNotOptimize(verdict);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(link.size()));
}

void registerGroup(const char* group, const std::vector<BenchLink>& links) {
  for (const BenchLink& link : links) {
    for (const Validator& validator : kValidators) {
      const std::string name = std::string(validator.name) + "/" + group + "/" + link.name;
      benchmark::RegisterBenchmark(name.c_str(), timeValidator, validator, link.link)
          ->Unit(benchmark::kNanosecond)
          ->MinTime(0.1)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<BenchLink> links = velquarin::bench::benchLinks();
  const std::vector<BenchLink> scaling = velquarin::bench::scalingLinks();
  std::vector<BenchLink> all = links;
  all.insert(all.end(), scaling.begin(), scaling.end());
  if (!allAgree(all)) {
    std::cerr << "The validators disagree; no figures are reported.\n";
    return 2;
  }
  if (argc > 1 && std::strcmp(argv[1], "--verify") == 0) {
    std::cout << "All " << kValidators.size() << " validators decide all " << all.size()
              << " links alike and as expected.\n";
    return 0;
  }

  registerGroup("links", links);
  registerGroup("scaling", scaling);
  // Repetitions of all benchmarks in random order, so that the machine's drift in speed falls on
  // every validator alike instead of on whichever ran at the time. Later arguments may undo it.
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleaved = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleaved.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  velquarin::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary(std::cout, links, scaling);
  benchmark::Shutdown();
  return 0;
}
