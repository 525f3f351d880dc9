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

// None past 65535, the largest port, as the launcher holds to: other parsers refuse a larger
// one or keep its low 16 bits.
std::optional<std::uint32_t> portValue(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return value;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What the launcher holds to as well: an escaped delimiter is no delimiter, so it must not pass
// for one once the path is decoded.
bool hasEscapedDelimiter(std::string_view path) {
  constexpr std::string_view kDelimiters = ":/?#[]@!$&'()*+,;=";
  for (std::size_t i = 0; i + 2 < path.size(); ++i) {
    if (path[i] != '%' || hexValue(path[i + 1]) < 0 || hexValue(path[i + 2]) < 0) continue;
    const auto byte = static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
    if (kDelimiters.find(byte) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool isLaunchAddress(std::string_view scheme, std::string_view host,
                     std::optional<std::string_view> port) {
  return equalsIgnoringCase(scheme, "velquarin-local") && equalsIgnoringCase(host, "launch") &&
         (!port || port->empty() || portValue(*port));
}

bool isText(std::string_view decoded) { return isValidUtf8(decoded); }

bool isItemName(std::string_view decoded) {
  return std::ranges::all_of(decoded, [](char c) { return c >= ' ' && c <= '~'; });
}

bool fitsTargetLimit(std::string_view decoded) { return utf16Length(decoded) <= 8192; }

bool isAllowedTarget(const TargetParts& target) {
  if (target.hasUserinfo || !isPlainHost(target.host)) return false;
  if (target.decodedPath != "/spacemap/preloader.swf" || hasEscapedDelimiter(target.encodedPath)) {
    return false;
  }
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
