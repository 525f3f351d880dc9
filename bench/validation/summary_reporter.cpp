#include "summary_reporter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace velquarin::bench {
namespace {

std::string formatted(const char* format, double value) {
  std::array<char, 32> text{};
  (void)std::snprintf(text.data(), text.size(), format, value);
  return text.data();
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // With repetitions only the median counts; a single run stands for itself.
    const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !isMedian) continue;
    const double seconds =
        run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    const std::string name = run.run_name.function_name;
    if (isMedian || !medianNanoseconds_.contains(name)) medianNanoseconds_[name] = seconds * 1e9;
  }
}

double SummaryReporter::nanoseconds(const std::string& name) const {
  const auto found = medianNanoseconds_.find(name);
  return found == medianNanoseconds_.end() ? std::numeric_limits<double>::quiet_NaN()
                                           : found->second;
}

void SummaryReporter::printSummary(std::ostream& out, const std::vector<BenchLink>& links,
                                   const std::vector<BenchLink>& scaling) const {
  constexpr std::size_t kLongInput = 1024;  // bytes; below it a rate says little
  out << "\nValidators on the same links (median CPU time per link; MB/s on the long ones)\n"
      << "input                    bytes  ours ns  boost_url ns  uriparser ns"
         "  ours/boost_url  ours/uriparser  ours MB/s  boost_url MB/s  uriparser MB/s\n";
  double worstRatio = 0;
  std::string worstInput;
  for (const BenchLink& link : links) {
    const auto bytes = static_cast<double>(link.link.size());
    const double ours = nanoseconds("ours/links/" + link.name);
    const double boost = nanoseconds("boost_url/links/" + link.name);
    const double uriparser = nanoseconds("uriparser/links/" + link.name);
    const double ratio = ours / std::min(boost, uriparser);
    if (!(ratio <= worstRatio)) {
      worstRatio = ratio;
      worstInput = link.name;
    }
    // Bytes per nanosecond times a thousand is megabytes per second.
    const auto rate = [&](double nanoseconds) {
      return link.link.size() < kLongInput ? std::string("-")
                                           : formatted("%.0f", bytes * 1e3 / nanoseconds);
    };
    out << link.name << std::string(23 - std::min<std::size_t>(23, link.name.size()), ' ')
        << padded(std::to_string(link.link.size()), 7) << padded(formatted("%.0f", ours), 9)
        << padded(formatted("%.0f", boost), 14) << padded(formatted("%.0f", uriparser), 14)
        << padded(formatted("%.2f", ours / boost), 16)
        << padded(formatted("%.2f", ours / uriparser), 16) << padded(rate(ours), 11)
        << padded(rate(boost), 16) << padded(rate(uriparser), 16) << '\n';
  }
  out << "Target, ours at most 0.50 of the faster peer on every input: "
      << (worstRatio <= 0.5 ? "met" : "missed") << " (worst " << formatted("%.2f", worstRatio)
      << ", " << worstInput << ")\n";

  out << "\nTime per byte across lengths (accepted links, median CPU time)\n"
      << "bytes  ours ns  ours ns/byte  each further byte  boost_url ns/byte  uriparser ns/byte\n";
  double first = 0;
  double last = 0;
  double previousBytes = 0;
  double previousNanoseconds = 0;
  for (const BenchLink& link : scaling) {
    const auto bytes = static_cast<double>(link.link.size());
    const double ours = nanoseconds("ours/scaling/" + link.name);
    const double perByte = ours / bytes;
    if (first == 0) first = perByte;
    last = perByte;
    // What the bytes added since the shorter link cost each: flat when the check is linear.
    const std::string further =
        previousBytes == 0
            ? std::string("-")
            : formatted("%.2f", (ours - previousNanoseconds) / (bytes - previousBytes));
    previousBytes = bytes;
    previousNanoseconds = ours;
    out << padded(std::to_string(link.link.size()), 5) << padded(formatted("%.0f", ours), 9)
        << padded(formatted("%.2f", perByte), 14) << padded(further, 19)
        << padded(formatted("%.2f", nanoseconds("boost_url/scaling/" + link.name) / bytes), 19)
        << padded(formatted("%.2f", nanoseconds("uriparser/scaling/" + link.name) / bytes), 19)
        << '\n';
  }
  // A quadratic path would make the longest link cost far more per byte than the shortest.
  out << "Target, time per byte flat (longest/shortest ns per byte at most 1.25): "
      << (last / first <= 1.25 ? "met" : "missed") << " (" << formatted("%.2f", last / first)
      << ")\n";
}

}  // namespace velquarin::bench
