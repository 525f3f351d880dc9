#include "validation/launch_link.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "validation/host_classification.hpp"
#include "validation/percent_decoding.hpp"
#include "validation/uri_reference.hpp"

namespace velquarin {
namespace {

constexpr std::string_view kLinkScheme = "velquarin-local";
constexpr std::string_view kLinkHost = "launch";
constexpr std::string_view kTargetItemName = "target";
constexpr std::string_view kSecureScheme = "https";
constexpr std::string_view kPlainScheme = "http";
constexpr std::uint32_t kSecurePort = 443;
constexpr std::uint32_t kLastPort = 65535;
constexpr std::string_view kTargetPath = "/spacemap/preloader.swf";
constexpr std::size_t kLongestTarget = 8192;  // UTF-16 code units

char toLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerCase) {
  return text.size() == lowerCase.size() &&
         std::equal(text.begin(), text.end(), lowerCase.begin(),
                    [](char a, char b) { return toLowerAscii(a) == b; });
}

bool decodesToText(std::string_view encoded) {
  const auto decoded = percentDecode(encoded);
  return decoded && isValidUtf8(*decoded);
}

// The decoded value of the one "target" item; none when there is no such item, more than one, or
// one without "=". A value anywhere in the query that is not valid UTF-8 once decoded rejects the
// link, and so does a name that is not printable ASCII: the platform's parser cuts a name at an
// escaped NUL and drops a byte-order mark in front of it, and so counts "target" items that are
// none here.
std::optional<std::string> singleTargetValue(std::string_view query) {
  int count = 0;
  std::optional<std::string> value;
  std::size_t start = 0;
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view item = query.substr(start, end - start);
    start = end + 1;

    const std::size_t equals = item.find('=');
    const std::string_view name = item.substr(0, equals);
    if (!decodesToPrintableAscii(name)) return std::nullopt;
    std::optional<std::string> itemValue;
    if (equals != std::string_view::npos) {
      itemValue = percentDecode(item.substr(equals + 1));
      if (!itemValue || !isValidUtf8(*itemValue)) return std::nullopt;
    }
    if (percentDecodesTo(name, kTargetItemName)) {
      ++count;
      value = std::move(itemValue);
    }
  }
  if (count != 1) return std::nullopt;
  return value;
}

// A host written plainly: no escape, no bracket, nothing another parser could decode into a
// different name.
bool isPlainHost(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
}

std::string lowerCased(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), toLowerAscii);
  return lower;
}

// Digits only, at least one, leading zeros allowed, and a value of at most 65535: other parsers
// refuse a larger port or keep its low 16 bits, which read 65979 as 443.
std::optional<std::uint32_t> portValue(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > kLastPort) return std::nullopt;
  }
  return value;
}

bool isAllowedTarget(std::string_view target) {
  const auto uri = parseAbsoluteUri(target);
  if (!uri || !uri->authority) return false;
  const UriAuthority& authority = *uri->authority;
  if (authority.userinfo) return false;
  if (!isPlainHost(authority.host)) return false;

  std::optional<std::uint32_t> port;
  if (authority.port) {
    port = portValue(*authority.port);
    if (!port) return false;
  }
  // An escaped delimiter is no delimiter: "/spacemap%2Fpreloader.swf" is one segment to a server.
  if (!equalsAfterUnreservedDecoding(uri->path, kTargetPath)) return false;

  const std::string host = lowerCased(authority.host);
  const HostClass hostClass = classifyHost(host);
  if (equalsIgnoringAsciiCase(uri->scheme, kSecureScheme)) {
    return hostClass.isServiceHost && (!port || *port == kSecurePort);
  }
  if (equalsIgnoringAsciiCase(uri->scheme, kPlainScheme)) return hostClass.isPrivateNetwork;
  return false;
}

}  // namespace

LaunchVerdict validateLaunchLink(std::string_view link) {
  const auto uri = parseAbsoluteUri(link);
  if (!uri || !uri->authority || !uri->query) return {};
  if (!equalsIgnoringAsciiCase(uri->scheme, kLinkScheme)) return {};
  if (!equalsIgnoringAsciiCase(uri->authority->host, kLinkHost)) return {};
  // The link's port decides nothing, but one past 65535 is read as another by the platform.
  const auto& linkPort = uri->authority->port;
  if (linkPort && !linkPort->empty() && !portValue(*linkPort)) return {};
  if (uri->authority->userinfo && !decodesToText(*uri->authority->userinfo)) return {};

  auto target = singleTargetValue(*uri->query);
  if (!target || utf16Length(*target) > kLongestTarget) return {};
  if (!isAllowedTarget(*target)) return {};
  return LaunchVerdict{.accepted = true, .target = std::move(*target)};
}

}  // namespace velquarin
