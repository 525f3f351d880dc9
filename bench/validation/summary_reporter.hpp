#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bench_links.hpp"

namespace velquarin::bench {

// The console output as usual, and afterwards the figures side by side: each of our scan paths
// against the faster peer on every input, their time per byte on the longest links against the
// floor and the goals of their path, and across lengths.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // Benchmarks are named "<validator>/<group>/<input>"; `ours` names our validators
  // ("ours_<path>"), `floors` the floors that some of them have ("floor_<path>"); the peers are
  // "boost_url" and "uriparser".
  void printSummary(std::ostream& out, const std::vector<std::string>& ours,
                    const std::vector<std::string>& floors, const std::vector<BenchLink>& links,
                    const std::vector<BenchLink>& scaling) const;

 private:
  [[nodiscard]] double nanoseconds(const std::string& name) const;
  [[nodiscard]] double median(const std::string& validator, const char* group,
                              const BenchLink& link) const;
  [[nodiscard]] double fasterPeer(const char* group, const BenchLink& link) const;
  void printAgainstPeers(std::ostream& out, const std::vector<std::string>& ours,
                         const std::vector<BenchLink>& links) const;
  void printLongest(std::ostream& out, const std::vector<std::string>& ours,
                    const std::vector<std::string>& floors, const std::vector<BenchLink>& links,
                    const std::vector<BenchLink>& scaling) const;
  void printAcrossLengths(std::ostream& out, const std::vector<std::string>& ours,
                          const std::vector<BenchLink>& scaling) const;

  std::map<std::string, double> medianNanoseconds_;
};

}  // namespace velquarin::bench
