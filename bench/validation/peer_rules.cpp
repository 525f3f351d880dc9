#include "peer_rules.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "validation/host_classification.hpp"
#include "validation/percent_decoding.hpp"

namespace velquarin::bench {
namespace {

char lowered(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view text, std::string_view lowerCase) {
  return std::ranges::equal(text, lowerCase, [](char a, char b) { return lowered(a) == b; });
}

// What the launcher holds to as well: no character another parser could decode differently.
bool isPlainHost(std::string_view host) {
  return !host.empty() && std::ranges::all_of(host, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
}

// Saturates, so that no long run of digits wraps round to 443.
std::optional<std::uint32_t> portValue(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(c - '0'), 1'000'000);
  }
  return value;
}

}  // namespace

bool isLaunchAddress(std::string_view scheme, std::string_view host) {
  return equalsIgnoringCase(scheme, "velquarin-local") && equalsIgnoringCase(host, "launch");
}

bool isText(std::string_view decoded) { return isValidUtf8(decoded); }

bool fitsTargetLimit(std::string_view decoded) { return utf16Length(decoded) <= 8192; }

bool isAllowedTarget(const TargetParts& target) {
  if (target.hasUserinfo || !isPlainHost(target.host)) return false;
  if (target.decodedPath != "/spacemap/preloader.swf") return false;
  std::optional<std::uint32_t> port;
  if (target.port) {
    port = portValue(*target.port);
    if (!port) return false;
  }
  std::string host(target.host);
  std::ranges::transform(host, host.begin(), lowered);
  const HostClass hostClass = classifyHost(host);
  if (equalsIgnoringCase(target.scheme, "https")) {
    return hostClass.isServiceHost && (!port || *port == 443);
  }
  return equalsIgnoringCase(target.scheme, "http") && hostClass.isPrivateNetwork;
}

}  // namespace velquarin::bench
