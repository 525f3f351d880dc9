/*
 * Builds the links the validators are timed on, each paired with the verdict it must get. A target
 * starts as the service address and grows by numbered query items until it is cut to an exact
 * length; linkFor() then wraps it in a launch link. Item values follow from the item's number, so
 * no random source is involved.
 */
#include "bench_links.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "link_builder.hpp"

namespace velquarin::bench {
namespace {

using testing::kService;
using testing::kServiceTarget;
using testing::linkFor;

// Counted in units of the decoded target, as fitsTargetLimit() counts: the long accepted links
// stay two below it at 8190, the one rejected for its length goes one past it to 8193.
constexpr std::size_t kLongestTarget = 8192;

std::string hex32(std::uint32_t value) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text(8, '0');
  for (auto digit = text.rbegin(); digit != text.rend(); ++digit, value >>= 4U) {
    *digit = kDigits[value & 0xFU];
  }
  return text;
}

// Escapes even the bytes that need no escape, so the text triples in length: "a" becomes "%61".
std::string fullyEncoded(std::string_view text) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += {'%', kDigits[byte >> 4U], kDigits[byte & 0xFU]};
  }
  return out;
}

// The game address with a query of session-like items, exactly `units` long (ASCII only).
std::string targetWithQuery(std::size_t units) {
  std::string target = kServiceTarget + "?lang=pt-BR&server=br1";
  for (std::uint32_t item = 0; target.size() < units; ++item) {
    target +=
        "&k" + std::to_string(item) + "=" + hex32(item * 2654435761U) + hex32(item ^ 0x5bd1e995U);
  }
  target.resize(units);
  // A cut may leave a lone "&" or "=" at the end; still a valid query either way.
  return target;
}

}  // namespace

std::vector<BenchLink> benchLinks() {
  const std::string longTarget = targetWithQuery(kLongestTarget - 2);
  const std::string shortLink = linkFor(kServiceTarget);
  return {
      {"short_accepted", shortLink, true},
      {"long_query_accepted", linkFor(longTarget), true},
      {"fully_encoded_accepted", "velquarin-local://launch?target=" + fullyEncoded(longTarget),
       true},
      {"rejected_at_scheme", "velquarin-remote" + shortLink.substr(shortLink.find(':')), false},
      {"rejected_at_path", linkFor("https://" + kService + "/spacemap/Preloader.swf"), false},
      {"rejected_at_length", linkFor(targetWithQuery(kLongestTarget + 1)), false},
  };
}

std::vector<BenchLink> scalingLinks() {
  std::vector<BenchLink> links;
  const std::size_t overhead = linkFor(kServiceTarget).size();
  for (const std::size_t bytes : {100U, 256U, 512U, 1024U, 2048U, 4096U, 8192U}) {
    // The items' "&" and "=" become three bytes each in the link; find the target that fits.
    std::size_t units = bytes - overhead + kServiceTarget.size();
    std::string link = linkFor(targetWithQuery(units));
    while (link.size() > bytes && units > kServiceTarget.size()) {
      // A unit takes at most three bytes in the link, so 10 bytes too many drop 3 units without
      // cutting too far. The minimum of 1 keeps the loop moving when only 1 or 2 bytes are left
      // over.
      units -= std::max<std::size_t>(1, (link.size() - bytes) / 3);
      link = linkFor(targetWithQuery(units));
    }
    links.push_back({std::to_string(bytes), std::move(link), true});
  }
  return links;
}

}  // namespace velquarin::bench
