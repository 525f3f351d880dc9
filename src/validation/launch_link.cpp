#include "validation/launch_link.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "validation/byte_classes.hpp"
#include "validation/escape_decoding.hpp"
#include "validation/host_classification.hpp"
#include "validation/launch_link_on_path.hpp"
#include "validation/local_targets.hpp"
#include "validation/percent_decoding.hpp"
#include "validation/text_scan.hpp"

// A link is read in four steps, each from what the one before found: its start (the scheme and
// the authority, a few bytes read one at a time), one scan of the rest that classifies every byte
// and notes where the escapes and item delimiters stand, the items walked over those positions,
// and one decode of the target item, whose length the positions tell beforehand. The target is
// read the same way: its start a byte at a time, its rest in one scan. Bytes are read again only
// where a rule needs them as text: an item name with escapes, a value with an escape of a byte past
// ASCII, the target's host and path.

namespace velquarin {
namespace {

constexpr std::string_view kLinkStart = "velquarin-local://";
constexpr std::string_view kLinkHost = "launch";
constexpr std::string_view kTargetItemName = "target";
constexpr std::string_view kSecureStart = "https://";
constexpr std::string_view kPlainStart = "http://";
constexpr std::uint32_t kSecurePort = 443;
constexpr std::uint32_t kLastPort = 65535;
constexpr std::string_view kTargetPath = "/spacemap/preloader.swf";
// In UTF-16 units. A target that can pass holds only URI characters, all ASCII, so it has as many
// units as bytes; one with any other byte fails its own scan.
constexpr std::size_t kLongestTarget = 8192;

using Block = PositionIndex::Block;

char toLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Without a branch for each byte: a byte matches a lower-case letter once bit 5 is set in it only
// if it is that letter in either case.
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerCase) {
  if (text.size() < lowerCase.size()) return false;
  unsigned differ = 0;
  for (std::size_t i = 0; i < lowerCase.size(); ++i) {
    const auto expected = static_cast<unsigned char>(lowerCase[i]);
    const unsigned fold = (expected >= 'a' && expected <= 'z') ? 0x20U : 0U;
    differ |= (static_cast<unsigned char>(text[i]) | fold) ^ expected;
  }
  return differ == 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool endsAuthority(char c) { return c == '/' || c == '?' || c == '#'; }

// A host written plainly: no escape, no bracket, nothing another parser could decode into a
// different name.
bool isPlainHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '.';
}

// The digits from `from` on; where they end.
std::size_t digitsEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && isDigit(text[from])) ++from;
  return from;
}

// At least one digit, leading zeros allowed, and a value of at most 65535: other parsers refuse a
// larger port or keep its low 16 bits, which read 65979 as 443.
std::optional<std::uint32_t> portValue(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > kLastPort) return std::nullopt;
  }
  return value;
}

bool decodesToText(std::string_view encoded) {
  const auto decoded = percentDecode(encoded);
  return decoded && isValidUtf8(*decoded);
}

// Where a part of the link ends, or the rule it breaks.
struct PartEnd {
  std::size_t end = kNowhere;
  LinkRule broken = LinkRule::none;
};

PartEnd broken(LinkRule rule) { return {.end = kNowhere, .broken = rule}; }

// The link's authority: user information up to an "@", if there is one, then the host "launch" in
// any case and maybe a port.
PartEnd launchAuthorityEnd(std::string_view rest) {
  std::size_t at = 0;
  bool escaped = false;
  while (at < rest.size() && rest[at] != '@' && !endsAuthority(rest[at])) {
    if ((kClassBits[static_cast<unsigned char>(rest[at])] & kNotUriClassBit) != 0) {
      return broken(LinkRule::linkHost);
    }
    escaped = escaped || rest[at] == '%';
    ++at;
  }
  std::size_t host = 0;
  if (at < rest.size() && rest[at] == '@') {
    if (escaped && !decodesToText(rest.substr(0, at))) return broken(LinkRule::linkUserinfo);
    host = at + 1;
  }
  if (!startsWithIgnoringAsciiCase(rest.substr(host), kLinkHost)) {
    return broken(LinkRule::linkHost);
  }
  std::size_t end = host + kLinkHost.size();
  if (end < rest.size() && rest[end] == ':') {
    const std::size_t digits = end + 1;
    end = digitsEnd(rest, digits);
    // The port decides nothing, but one past 65535 is read as another by the platform.
    if (end > digits && !portValue(rest.substr(digits, end - digits))) {
      return broken(LinkRule::linkPort);
    }
  }
  if (end == rest.size() || endsAuthority(rest[end])) return {.end = end, .broken = LinkRule::none};
  return broken(LinkRule::linkHost);
}

struct Span {
  std::size_t from;
  std::size_t to;
};

// Whether [from, to) of the scanned text decodes to valid UTF-8. Without an escape of a byte past
// ASCII it is ASCII, as the scan let nothing else through.
bool decodesToText(std::string_view text, const PositionIndex& index, Span part) {
  return index.next(&Block::wideEscape, part.from, part.to) == part.to ||
         decodesToText(text.substr(part.from, part.to - part.from));
}

struct ItemName {
  bool isPrintable;
  bool isTarget;
  // Read as "target" by PHP's parse_str, which game sites' servers run.
  bool isTargetToPhp;
};

// The platform's parser cuts a name at an escaped NUL and drops a byte-order mark in front of it,
// and so counts "target" items that are none here: every name must decode to printable ASCII.
// Without an escape, only a "+" in front (a space to PHP) makes the name read otherwise.
ItemName readName(std::string_view text, const PositionIndex& index, Span name) {
  const std::string_view written = text.substr(name.from, name.to - name.from);
  if (index.next(&Block::percent, name.from, name.to) == name.to) {
    const bool isTarget = written == kTargetItemName;
    return {.isPrintable = true,
            .isTarget = isTarget,
            .isTargetToPhp =
                isTarget || (written.starts_with('+') && phpReadsNameAs(written, kTargetItemName))};
  }
  return {.isPrintable = decodesToPrintableAscii(written),
          .isTarget = percentDecodesTo(written, kTargetItemName),
          .isTargetToPhp = phpReadsNameAs(written, kTargetItemName)};
}

// The value of the one "target" item of the query, or the rule the query breaks: no such item,
// more than one, or one without "=". A value of another item that is not valid UTF-8 once decoded
// rejects the link, and so does a name that is not printable ASCII or that PHP reads as "target"
// though it is none here ("+target", "target[]"): PHP keeps the last such item, which may be
// another than the one checked. The target's own value is checked as it is decoded.
struct TargetItem {
  Span value{};
  LinkRule broken = LinkRule::none;
};

TargetItem singleTargetValue(std::string_view text, const PositionIndex& index, Span query) {
  int count = 0;
  std::optional<Span> value;
  std::size_t start = query.from;
  while (true) {
    const std::size_t end = index.next(&Block::ampersand, start, query.to);
    const std::size_t equals = index.next(&Block::equals, start, end);
    const ItemName name = readName(text, index, {start, equals});
    if (!name.isPrintable || name.isTarget != name.isTargetToPhp) {
      return {.value = {}, .broken = LinkRule::itemName};
    }
    const std::optional<Span> itemValue =
        equals < end ? std::optional<Span>(Span{equals + 1, end}) : std::nullopt;
    if (name.isTarget) {
      ++count;
      value = itemValue;
    } else if (itemValue && !decodesToText(text, index, *itemValue)) {
      return {.value = {}, .broken = LinkRule::itemValue};
    }
    if (end == query.to) break;
    start = end + 1;
  }
  if (count == 0) return {.value = {}, .broken = LinkRule::targetMissing};
  if (count > 1) return {.value = {}, .broken = LinkRule::targetRepeated};
  if (!value || value->from == value->to) return {.value = {}, .broken = LinkRule::targetEmpty};
  return {.value = *value, .broken = LinkRule::none};
}

// The value of the target item decoded, or the rule it breaks when it stands for more bytes than
// the limit, or any past ASCII, which the index tells before anything is decoded.
struct DecodedTarget {
  std::string text;
  LinkRule broken = LinkRule::none;
};

DecodedTarget decodedTarget(std::string_view text, const PositionIndex& index, Span value,
                            ScanPath path) {
  if (index.next(&Block::wideEscape, value.from, value.to) != value.to) {
    return {.text = {}, .broken = LinkRule::targetNotAscii};
  }
  const std::size_t length =
      value.to - value.from - 2 * index.count(&Block::percent, value.from, value.to, path);
  if (length > kLongestTarget) return {.text = {}, .broken = LinkRule::targetTooLong};
  return {.text = decodeEscapes(text, index, value.from, value.to, length, path),
          .broken = LinkRule::none};
}

bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }

// The host's class; a host in lower case already, as most are, is classified without a copy.
HostClass classifyHostIgnoringCase(std::string_view host) {
  if (std::none_of(host.begin(), host.end(), isUpperAscii)) return classifyHost(host);
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(), toLowerAscii);
  return classifyHost(lower);
}

// Whether the authority, up to the first "/", "?" or "#", holds an "@". No host character is one,
// so such a target is refused whatever else it holds; this only names the reason.
bool hasUserinfo(std::string_view afterScheme) {
  for (const char c : afterScheme) {
    if (c == '@') return true;
    if (endsAuthority(c)) break;
  }
  return false;
}

// The rule the decoded target breaks; none when it is allowed.
LinkRule brokenTargetRule(std::string_view target, ScanPath path) {
  bool secure = false;
  std::size_t at = 0;
  if (startsWithIgnoringAsciiCase(target, kSecureStart)) {
    secure = true;
    at = kSecureStart.size();
  } else if (startsWithIgnoringAsciiCase(target, kPlainStart)) {
    at = kPlainStart.size();
  } else {
    return LinkRule::targetScheme;
  }
  // The authority is a plain host and maybe a port: escapes, brackets or any other character end
  // the host too early, and what follows is then no path of ours. No host character is an "@" or
  // ends the authority, so user information is looked for only from where the host ends.
  const std::size_t hostStart = at;
  while (at < target.size() && isPlainHostCharacter(target[at])) ++at;
  if (hasUserinfo(target.substr(at))) return LinkRule::targetUserinfo;
  const std::string_view host = target.substr(hostStart, at - hostStart);
  if (host.empty()) return LinkRule::targetHost;
  std::optional<std::uint32_t> port;
  if (at < target.size() && target[at] == ':') {
    const std::size_t digits = at + 1;
    at = digitsEnd(target, digits);
    port = portValue(target.substr(digits, at - digits));
    if (!port) return LinkRule::targetPort;
  }

  const std::string_view rest = target.substr(at);
  const TextScan scan = scanText(rest, path, nullptr);
  if (!scan.wellFormed) return LinkRule::targetCharacters;
  // An escaped delimiter is no delimiter: "/spacemap%2Fpreloader.swf" is one segment to a server.
  const std::string_view targetPath = rest.substr(0, std::min(scan.firstQuestion, scan.firstHash));
  if (targetPath != kTargetPath && !equalsAfterUnreservedDecoding(targetPath, kTargetPath)) {
    // An authority that ends at an odd character leaves that character in front of the path.
    if (rest.empty() || endsAuthority(rest.front())) return LinkRule::targetPath;
    return port ? LinkRule::targetPort : LinkRule::targetHost;
  }

  const HostClass hostClass = classifyHostIgnoringCase(host);
  if (secure) {
    if (!hostClass.isServiceHost) return LinkRule::targetHost;
    return !port || *port == kSecurePort ? LinkRule::none : LinkRule::targetPort;
  }
  if (!hostClass.isPrivateNetwork) return LinkRule::targetHost;
  return kAcceptsLocalTargets ? LinkRule::none : LinkRule::targetLocal;
}

LaunchVerdict refused(LinkRule rule) {
  return LaunchVerdict{.accepted = false, .target = {}, .refusedBy = rule};
}

}  // namespace

LaunchVerdict validateLaunchLink(std::string_view link, ScanPath path) {
  if (!startsWithIgnoringAsciiCase(link, kLinkStart)) return refused(LinkRule::linkScheme);
  const std::string_view afterStart = link.substr(kLinkStart.size());
  const PartEnd authority = launchAuthorityEnd(afterStart);
  if (authority.broken != LinkRule::none) return refused(authority.broken);

  // The path, the query and the fragment.
  const std::string_view rest = afterStart.substr(authority.end);
  PositionIndex index;
  const TextScan scan = scanText(rest, path, &index);
  if (!scan.wellFormed) return refused(LinkRule::linkCharacters);
  const std::size_t queryEnd = std::min(scan.firstHash, rest.size());
  if (scan.firstQuestion >= queryEnd) return refused(LinkRule::targetMissing);

  const TargetItem item = singleTargetValue(rest, index, {scan.firstQuestion + 1, queryEnd});
  if (item.broken != LinkRule::none) return refused(item.broken);
  DecodedTarget target = decodedTarget(rest, index, item.value, path);
  if (target.broken != LinkRule::none) return refused(target.broken);
  if (const LinkRule rule = brokenTargetRule(target.text, path); rule != LinkRule::none) {
    return refused(rule);
  }
  return LaunchVerdict{.accepted = true, .target = std::move(target.text), .refusedBy = {}};
}

LaunchVerdict validateLaunchLink(std::string_view link) {
  return validateLaunchLink(link, fastestScanPath());
}

}  // namespace velquarin
