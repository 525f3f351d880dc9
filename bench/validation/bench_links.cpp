#include "bench_links.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "validation/service_domain.hpp"

namespace velquarin::bench {
namespace {

constexpr std::size_t kLongestTarget = 8192;

std::string gameAddress(std::string_view path = "/spacemap/preloader.swf") {
  return "https://" + std::string(kServiceDomain) + std::string(path);
}

std::string escaped(char c) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  return {'%', kDigits[byte >> 4U], kDigits[byte & 0xFU]};
}

std::string hex32(std::uint32_t value) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text(8, '0');
  for (auto digit = text.rbegin(); digit != text.rend(); ++digit, value >>= 4U) {
    *digit = kDigits[value & 0xFU];
  }
  return text;
}

// As a web page writes it with encodeURIComponent.
std::string componentEncoded(std::string_view text) {
  static constexpr std::string_view kKept = "-_.!~*'()";
  std::string out;
  for (const char c : text) {
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alphanumeric || kKept.find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      out += escaped(c);
    }
  }
  return out;
}

std::string fullyEncoded(std::string_view text) {
  std::string out;
  for (const char c : text) out += escaped(c);
  return out;
}

// The game address with a query of session-like items, exactly `units` long (ASCII only).
std::string targetWithQuery(std::size_t units) {
  std::string target = gameAddress() + "?lang=pt-BR&server=br1";
  for (std::uint32_t item = 0; target.size() < units; ++item) {
    target +=
        "&k" + std::to_string(item) + "=" + hex32(item * 2654435761U) + hex32(item ^ 0x5bd1e995U);
  }
  target.resize(units);
  // A cut may leave a lone "&" or "=" at the end; still a valid query either way.
  return target;
}

std::string linkTo(std::string_view encodedTarget, std::string_view scheme = "velquarin-local") {
  return std::string(scheme) + "://launch?target=" + std::string(encodedTarget);
}

}  // namespace

std::vector<BenchLink> benchLinks() {
  const std::string longTarget = targetWithQuery(kLongestTarget - 2);
  return {
      {"short_accepted", linkTo(componentEncoded(gameAddress())), true},
      {"long_query_accepted", linkTo(componentEncoded(longTarget)), true},
      {"fully_encoded_accepted", linkTo(fullyEncoded(longTarget)), true},
      {"rejected_at_scheme", linkTo(componentEncoded(gameAddress()), "velquarin-remote"), false},
      {"rejected_at_path", linkTo(componentEncoded(gameAddress("/spacemap/Preloader.swf"))), false},
      {"rejected_at_length", linkTo(componentEncoded(targetWithQuery(kLongestTarget + 1))), false},
  };
}

std::vector<BenchLink> scalingLinks() {
  std::vector<BenchLink> links;
  const std::size_t overhead = linkTo(componentEncoded(gameAddress())).size();
  for (const std::size_t bytes : {100U, 256U, 512U, 1024U, 2048U, 4096U, 8192U}) {
    // The items' "&" and "=" become three bytes each in the link; find the target that fits.
    std::size_t units = bytes - overhead + gameAddress().size();
    std::string link = linkTo(componentEncoded(targetWithQuery(units)));
    while (link.size() > bytes && units > gameAddress().size()) {
      units -= std::max<std::size_t>(1, (link.size() - bytes) / 3);
      link = linkTo(componentEncoded(targetWithQuery(units)));
    }
    links.push_back({std::to_string(bytes), std::move(link), true});
  }
  return links;
}

}  // namespace velquarin::bench
