// Times the launch-link check, on each scan path, against the same decision written on Boost.URL
// and on uriparser, and against the floor: one scan and one decode of the link, no rules.
// With --verify it only checks that all three decide every input alike, and as expected, and that
// the floor decodes every accepted target as the check does.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_links.hpp"
#include "boost_url_peer.hpp"
#include "floor_scan.hpp"
#include "summary_reporter.hpp"
#include "uriparser_peer.hpp"
#include "validation/launch_link.hpp"
#include "validation/launch_link_on_path.hpp"
#include "validation/scan_path.hpp"

namespace {

using velquarin::LaunchVerdict;
using velquarin::ScanPath;
using velquarin::bench::BenchLink;

struct Validator {
  std::string name;
  LaunchVerdict (*judge)(std::string_view);
};

template <ScanPath path>
LaunchVerdict oursOn(std::string_view link) {
  return velquarin::validateLaunchLink(link, path);
}

LaunchVerdict (*oursOn(ScanPath path))(std::string_view) {
  switch (path) {
    case ScanPath::kSse2:
      return oursOn<ScanPath::kSse2>;
    case ScanPath::kSsse3:
      return oursOn<ScanPath::kSsse3>;
    case ScanPath::kAvx2:
      return oursOn<ScanPath::kAvx2>;
    case ScanPath::kNeon:
      return oursOn<ScanPath::kNeon>;
    case ScanPath::kScalar:
      break;
  }
  return oursOn<ScanPath::kScalar>;
}

// Ours on every scan path this processor runs, the fastest first, then the peers.
std::vector<Validator> validators() {
  std::vector<Validator> all;
  for (const ScanPath path : velquarin::availableScanPaths()) {
    all.insert(all.begin(), {"ours_" + std::string(velquarin::nameOf(path)), oursOn(path)});
  }
  all.push_back({"boost_url", velquarin::bench::judgeWithBoostUrl});
  all.push_back({"uriparser", velquarin::bench::judgeWithUriparser});
  return all;
}

// The floor of each path that has one and that this processor runs.
std::vector<ScanPath> floorPaths() {
  std::vector<ScanPath> paths;
  for (const ScanPath path : velquarin::availableScanPaths()) {
    if (velquarin::bench::hasFloor(path)) paths.insert(paths.begin(), path);
  }
  return paths;
}

std::string floorName(ScanPath path) { return "floor_" + std::string(velquarin::nameOf(path)); }

// Figures are only worth printing when every validator decides alike, and rightly, and the floor
// does the work the check does.
bool allAgree(const std::vector<Validator>& all, const std::vector<BenchLink>& links) {
  bool agree = true;
  for (const BenchLink& link : links) {
    const LaunchVerdict ours = velquarin::validateLaunchLink(link.link);
    for (const ScanPath path : floorPaths()) {
      if (link.accepted &&
          velquarin::bench::floorDecodedTarget(link.link, path) != std::optional(ours.target)) {
        std::cerr << floorName(path) << " decodes " << link.name << " otherwise\n";
        agree = false;
      }
    }
    for (const Validator& validator : all) {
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

void timeFloor(benchmark::State& state, ScanPath path, const std::string& link) {
  for (auto _ : state) {
    std::optional<std::string> target = velquarin::bench::floorDecodedTarget(link, path);
    benchmark::DoNotOptimize(target);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(link.size()));
}

void repeated(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kNanosecond)->MinTime(0.1)->Repetitions(5)->ReportAggregatesOnly(true);
}

// Every validator on every link, and each floor on the accepted ones.
void registerGroup(const std::vector<Validator>& all, const char* group,
                   const std::vector<BenchLink>& links) {
  for (const BenchLink& link : links) {
    for (const Validator& validator : all) {
      const std::string name = validator.name + "/" + group + "/" + link.name;
      repeated(benchmark::RegisterBenchmark(name.c_str(), timeValidator, validator, link.link));
    }
    for (const ScanPath path : floorPaths()) {
      if (!link.accepted) continue;
      const std::string name = floorName(path) + "/" + group + "/" + link.name;
      repeated(benchmark::RegisterBenchmark(name.c_str(), timeFloor, path, link.link));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<BenchLink> links = velquarin::bench::benchLinks();
  const std::vector<BenchLink> scaling = velquarin::bench::scalingLinks();
  std::vector<BenchLink> all = links;
  all.insert(all.end(), scaling.begin(), scaling.end());
  const std::vector<Validator> judges = validators();
  if (!allAgree(judges, all)) {
    std::cerr << "The validators disagree; no figures are reported.\n";
    return 2;
  }
  if (argc > 1 && std::strcmp(argv[1], "--verify") == 0) {
    std::cout << "All " << judges.size() << " validators decide all " << all.size()
              << " links alike and as expected; the floors decode every accepted target alike.\n";
    return 0;
  }

  registerGroup(judges, "links", links);
  registerGroup(judges, "scaling", scaling);
  // Repetitions of all benchmarks in random order, so that the machine's drift in speed falls on
  // every validator alike instead of on whichever ran at the time. Later arguments may undo it.
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleaved = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleaved.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  std::vector<std::string> ours;
  for (const Validator& validator : judges) {
    if (validator.name.starts_with("ours_")) ours.push_back(validator.name);
  }
  std::vector<std::string> floors;
  for (const ScanPath path : floorPaths()) floors.push_back(floorName(path));
  velquarin::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary(std::cout, ours, floors, links, scaling);
  benchmark::Shutdown();
  return 0;
}
