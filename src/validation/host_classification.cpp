#include "validation/host_classification.hpp"

#include <algorithm>
#include <array>

#include "validation/service_domain.hpp"

namespace velquarin {
namespace {

// Four dot-separated fields, each "0" or one to three digits without a leading zero, up to 255.
// Shorthand (127.1), leading zeros (010.0.0.1) and a trailing dot are not literals: other parsers
// read them as different addresses, so they must not pass as private ones.
std::optional<std::array<int, 4>> parseIpv4Literal(std::string_view host) {
  std::array<int, 4> fields{};
  std::size_t field = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view text = host.substr(start, dot - start);
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) {
      return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || field == fields.size()) return std::nullopt;
    fields[field++] = value;
    if (dot == host.size()) break;
    start = dot + 1;
  }
  if (field != fields.size()) return std::nullopt;
  return fields;
}

bool isDnsLabel(std::string_view label) {
  constexpr std::size_t kLongestLabel = 63;
  return !label.empty() && label.size() <= kLongestLabel && label.front() != '-' &&
         label.back() != '-' && std::all_of(label.begin(), label.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
         });
}

std::size_t digitsFrom(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - at;
}

// Four runs of digits joined by dots at the start: "8.8.8.8.local", "1.1.1.1x.local". Some parsers
// read such a name as the address and the rest as the path.
bool startsLikeIpv4(std::string_view host) {
  std::size_t at = 0;
  for (int run = 0; run < 4; ++run) {
    const std::size_t digits = digitsFrom(host, at);
    if (digits == 0) return false;
    at += digits;
    if (run < 3) {
      if (at == host.size() || host[at] != '.') return false;
      ++at;
    }
  }
  return true;
}

// One or more DNS labels in front of ".local", lower case as the caller hands them. ".local",
// "a..local" or "-.local" name no host, and what other parsers make of them is theirs to choose;
// nor does a name that another parser reads as an IPv4 address followed by a path.
bool isLocalName(std::string_view host) {
  constexpr std::string_view kSuffix = ".local";
  if (!host.ends_with(kSuffix) || startsLikeIpv4(host)) return false;
  const std::string_view labels = host.substr(0, host.size() - kSuffix.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = std::min(labels.find('.', start), labels.size());
    if (!isDnsLabel(labels.substr(start, dot - start))) return false;
    if (dot == labels.size()) return true;
    start = dot + 1;
  }
}

bool isPrivateNetworkHost(std::string_view host) {
  if (host == "localhost" || isLocalName(host)) return true;
  const auto address = parseIpv4Literal(host);
  if (!address) return false;
  const int first = (*address)[0];
  const int second = (*address)[1];
  return first == 127 || first == 10 || (first == 192 && second == 168) ||
         (first == 172 && second >= 16 && second <= 31);
}

bool isServiceHostName(std::string_view host) {
  constexpr std::string_view kWww = "www.";
  if (host == kServiceDomain) return true;
  return host.size() == kWww.size() + kServiceDomain.size() && host.starts_with(kWww) &&
         host.ends_with(kServiceDomain);
}

}  // namespace

HostClass classifyHost(std::optional<std::string_view> host) {
  if (!host) return {};
  return HostClass{.isPrivateNetwork = isPrivateNetworkHost(*host),
                   .isServiceHost = isServiceHostName(*host)};
}

}  // namespace velquarin
