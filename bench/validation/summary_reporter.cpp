/*
 * Prints the usual console report while collecting one CPU time per benchmark, then sets those
 * times against each other and against fixed goals. ReportRuns() fills the map the other methods
 * read, so printSummary() belongs after the runs. Times are looked up by a name made of validator,
 * group and link. A time that was not measured comes back as NaN, which prints as such and fails a
 * "<=" comparison.
 */
#include "summary_reporter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace velquarin::bench {
namespace {

// `format` must take exactly one double; a result longer than 31 characters is cut.
std::string formatted(const char* format, double value) {
  std::array<char, 32> text{};
  (void)std::snprintf(text.data(), text.size(), format, value);
  return text.data();
}

// Aligns to the right: "123" in a width of 7 gets four blanks in front. Longer text is kept whole
// and pushes the rest of its row along.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Our goals for a path on the longest accepted links, in nanoseconds per byte: one for the plain
// ones, one for the one whose every byte is escaped.
struct PerByteGoal {
  // Compared with the validator's name in full; one that has no entry here gets "none" in place of
  // a verdict.
  const char* validator;
  double plain;
  double escaped;
};
constexpr std::array<PerByteGoal, 2> kPerByteGoals = {
    {{"ours_avx2", 0.40, 0.25}, {"ours_ssse3", 0.70, 0.50}}};
// Must equal the name benchLinks() gives that link, or its figures would count as plain ones.
constexpr const char* kEscapedLink = "fully_encoded_accepted";

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Leaves the name out of the map, so a failed benchmark shows as missing and not as a time.
    if (run.error_occurred) continue;
    // With repetitions only the median counts; a single run stands for itself.
    const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    // Passes over the other aggregates, such as the mean and the standard deviation.
    if (run.run_type == Run::RT_Aggregate && !isMedian) continue;
    // The library's figure is per iteration and already scaled to the run's unit. Dividing by the
    // multiplier gives seconds again, so benchmarks with different units compare: 1.5 in
    // microseconds becomes 1.5e-6, stored as 1500 ns.
    const double seconds =
        run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    const std::string name = run.run_name.function_name;
    // A median replaces whatever is there, while a single run only fills an empty place. With
    // repetitions the first one stands until the median arrives, and no later one can overwrite
    // it.
    if (isMedian || !medianNanoseconds_.contains(name)) medianNanoseconds_[name] = seconds * 1e9;
  }
}

double SummaryReporter::nanoseconds(const std::string& name) const {
  const auto found = medianNanoseconds_.find(name);
  return found == medianNanoseconds_.end() ? std::numeric_limits<double>::quiet_NaN()
                                           : found->second;
}

// The key has to match the name the benchmark was registered under, such as
// "ours_avx2/links/short_accepted".
double SummaryReporter::median(const std::string& validator, const char* group,
                               const BenchLink& link) const {
  return nanoseconds(validator + "/" + group + "/" + link.name);
}

double SummaryReporter::fasterPeer(const char* group, const BenchLink& link) const {
  return std::min(median("boost_url", group, link), median("uriparser", group, link));
}

void SummaryReporter::printSummary(std::ostream& out, const std::vector<std::string>& ours,
                                   const std::vector<std::string>& floors,
                                   const std::vector<BenchLink>& links,
                                   const std::vector<BenchLink>& scaling) const {
  printAgainstPeers(out, ours, links);
  printLongest(out, ours, floors, links, scaling);
  printAcrossLengths(out, ours, scaling);
}

void SummaryReporter::printAgainstPeers(std::ostream& out, const std::vector<std::string>& ours,
                                        const std::vector<BenchLink>& links) const {
  constexpr double kRatioGoal = 0.25;      // of the faster peer's time, on every input
  constexpr double kShortLinkGoal = 0.20;  // of uriparser's time, on the short accepted link
  out << "\nValidators on the same links (median CPU time per link, ns; ours over the faster "
         "peer)\n"
      << "input                    bytes  boost_url  uriparser";
  for (const std::string& name : ours) out << padded(name, 13) << "  /peer";
  out << '\n';
  // The highest ratio so far and the link that gave it, for each of ours, in the order of `ours`.
  std::vector<std::pair<double, std::string>> worst(ours.size());
  // Stays NaN when the links do not include "short_accepted", which then reads as "missed".
  std::vector<double> shortOverUriparser(ours.size(), std::numeric_limits<double>::quiet_NaN());
  for (const BenchLink& link : links) {
    // Capping the length at 23 keeps the unsigned subtraction from wrapping around for a longer
    // name.
    out << link.name << std::string(23 - std::min<std::size_t>(23, link.name.size()), ' ')
        << padded(std::to_string(link.link.size()), 7)
        << padded(formatted("%.0f", median("boost_url", "links", link)), 11)
        << padded(formatted("%.0f", median("uriparser", "links", link)), 11);
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const double time = median(ours[i], "links", link);
      // With 50 ns for ours and 400 and 250 for the peers, this is 50 / 250 = 0.20, inside the
      // goal of 0.25.
      const double ratio = time / fasterPeer("links", link);
      if (!(ratio <= worst[i].first)) worst[i] = {ratio, link.name};
      if (link.name == "short_accepted") {
        shortOverUriparser[i] = time / median("uriparser", "links", link);
      }
      out << padded(formatted("%.0f", time), 13) << padded(formatted("%.2f", ratio), 7);
    }
    out << '\n';
  }
  out << "Target, at most " << formatted("%.2f", kRatioGoal)
      << " of the faster peer's time on every input:\n";
  for (std::size_t i = 0; i < ours.size(); ++i) {
    out << "  " << ours[i] << ": " << (worst[i].first <= kRatioGoal ? "met" : "missed")
        << " (worst " << formatted("%.2f", worst[i].first) << ", " << worst[i].second << ")\n";
  }
  out << "Target, the short accepted link in at most " << formatted("%.2f", kShortLinkGoal)
      << " of uriparser's time:\n";
  for (std::size_t i = 0; i < ours.size(); ++i) {
    out << "  " << ours[i] << ": " << (shortOverUriparser[i] <= kShortLinkGoal ? "met" : "missed")
        << " (" << formatted("%.2f", shortOverUriparser[i]) << ")\n";
  }
}

void SummaryReporter::printLongest(std::ostream& out, const std::vector<std::string>& ours,
                                   const std::vector<std::string>& floors,
                                   const std::vector<BenchLink>& links,
                                   const std::vector<BenchLink>& scaling) const {
  constexpr std::size_t kLongLink = 8192;
  // The links of the longest targets, and the longest of the lengths below.
  std::vector<std::pair<const char*, const BenchLink*>> longest;
  for (const BenchLink& link : links) {
    // The size is that of the whole link, not of its target. The pointers refer to the caller's
    // vectors, which outlive this list.
    if (link.accepted && link.link.size() >= kLongLink) longest.emplace_back("links", &link);
  }
  // Takes the last link as the longest, so `scaling` must be in order of rising length, as
  // scalingLinks() returns it.
  if (!scaling.empty()) longest.emplace_back("scaling", &scaling.back());
  out << "\nTime per byte on the longest accepted links (ns per byte), and the floor of one scan "
         "and one decode\n"
      << "input                    bytes  boost_url  uriparser";
  for (const std::string& name : ours) out << padded(name, 13);
  for (const std::string& name : floors) out << padded(name, 13);
  out << '\n';
  // The worst plain and escaped figures of each of ours and each floor.
  std::map<std::string, std::pair<double, double>> worstPerByte;
  for (const auto& [group, link] : longest) {
    const auto bytes = static_cast<double>(link->link.size());
    const std::string name = std::string(group) + "/" + link->name;
    out << name << std::string(23 - std::min<std::size_t>(23, name.size()), ' ')
        << padded(std::to_string(link->link.size()), 7)
        << padded(formatted("%.2f", median("boost_url", group, *link) / bytes), 11)
        << padded(formatted("%.2f", median("uriparser", group, *link) / bytes), 11);
    // Floors go through the same loop as ours, so their worst figures are there for the comparison
    // below.
    std::vector<std::string> columns = ours;
    columns.insert(columns.end(), floors.begin(), floors.end());
    for (const std::string& validator : columns) {
      // For example, 2048 ns on a link of 8192 bytes is 0.25 ns per byte.
      const double perByte = median(validator, group, *link) / bytes;
      // The first use of a name creates its pair as 0 and 0, below any measured time.
      auto& [plain, escaped] = worstPerByte[validator];
      double& worstOfKind = link->name == kEscapedLink ? escaped : plain;
      // A figure that is missing makes the worst one missing too.
      worstOfKind = std::isnan(perByte) || std::isnan(worstOfKind) ? perByte + worstOfKind
                                                                   : std::max(worstOfKind, perByte);
      out << padded(formatted("%.2f", perByte), 13);
    }
    out << '\n';
  }
  out << "Targets per path, ns per byte at most on the plain links and on the escaped one; and "
         "the time over the path's floor:\n";
  for (const std::string& name : ours) {
    const auto [plain, escaped] = worstPerByte[name];
    out << "  " << name << ": ";
    const auto* const goal =
        std::find_if(kPerByteGoals.begin(), kPerByteGoals.end(),
                     [&](const PerByteGoal& g) { return name == g.validator; });
    if (goal == kPerByteGoals.end()) {
      out << "none";
    } else {
      out << formatted("%.2f", goal->plain) << " plain "
          << (plain <= goal->plain ? "met" : "missed") << " (" << formatted("%.2f", plain) << "), "
          << formatted("%.2f", goal->escaped) << " escaped "
          << (escaped <= goal->escaped ? "met" : "missed") << " (" << formatted("%.2f", escaped)
          << ")";
    }
    // Swaps the part up to the first underscore: "ours_avx2" is compared with "floor_avx2". A name
    // without an underscore is used whole, since npos + 1 is 0.
    const std::string floor = "floor_" + name.substr(name.find('_') + 1);
    // Asks before reading, as a path without a floor has no entry and gets no comparison.
    if (worstPerByte.contains(floor)) {
      const auto [floorPlain, floorEscaped] = worstPerByte.at(floor);
      out << "; over " << floor << " " << formatted("%.2f", plain / floorPlain) << " plain, "
          << formatted("%.2f", escaped / floorEscaped) << " escaped";
    }
    out << '\n';
  }
}

// Relies on `scaling` running from the shortest link to the longest: the first and last rows give
// the final ratio, and each row is compared with the one before.
void SummaryReporter::printAcrossLengths(std::ostream& out, const std::vector<std::string>& ours,
                                         const std::vector<BenchLink>& scaling) const {
  out << "\nTime per byte across lengths (accepted links, ns per byte; each further byte)\n"
      << "bytes  boost_url  uriparser";
  for (const std::string& name : ours) out << padded(name, 13) << padded("further", 9);
  out << '\n';
  std::vector<double> first(ours.size(), 0);
  std::vector<double> last(ours.size(), 0);
  const BenchLink* previous = nullptr;
  for (const BenchLink& link : scaling) {
    const auto bytes = static_cast<double>(link.link.size());
    out << padded(std::to_string(link.link.size()), 5)
        << padded(formatted("%.2f", median("boost_url", "scaling", link) / bytes), 11)
        << padded(formatted("%.2f", median("uriparser", "scaling", link) / bytes), 11);
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const double time = median(ours[i], "scaling", link);
      // Zero means not set yet. A missing first time is stored as NaN, which is not equal to zero,
      // so later rows do not replace it and the ratio ends as "missed".
      if (first[i] == 0) first[i] = time / bytes;
      last[i] = time / bytes;
      // What the bytes added since the shorter link cost each: flat when the check is linear.
      const std::string further =
          previous == nullptr
              ? std::string("-")
              : formatted("%.2f", (time - median(ours[i], "scaling", *previous)) /
                                      (bytes - static_cast<double>(previous->link.size())));
      out << padded(formatted("%.2f", time / bytes), 13) << padded(further, 9);
    }
    out << '\n';
    previous = &link;
  }
  // A quadratic path would make the longest link cost far more per byte than the shortest.
  out << "Target, time per byte flat (longest/shortest ns per byte at most 1.25):\n";
  for (std::size_t i = 0; i < ours.size(); ++i) {
    // Going from 0.60 ns per byte on the shortest link to 0.72 on the longest gives 1.20, which
    // meets the goal. The fixed cost weighs most on the shortest link, so a linear check tends to
    // come out below 1.
    const double ratio = last[i] / first[i];
    out << "  " << ours[i] << ": " << (ratio <= 1.25 ? "met" : "missed") << " ("
        << formatted("%.2f", ratio) << ")\n";
  }
}

}  // namespace velquarin::bench
