/*
 * Judges a launch link a second time, through uriparser, and compares the result with the
 * validator's verdict. judgeWithUriparser parses the link, decodes its single target item and
 * parses that text again as a URI of its own. findFault sets a verdict against this judgement: a
 * rejection may differ only where strictReadingAgainst finds a cause, and an accepted target must
 * also pass checks on its characters and length and be read alike by curl. checkLaunchLink runs
 * the validator, repeats it on each scan path and ends in findFault. In the checks an empty
 * optional means nothing to object to, in the readers that the text could not be read.
 */
#include "link_oracle.hpp"

#include <uriparser/Uri.h>
#include <uriparser/UriIp4.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "curl_reading.hpp"
#include "strict_rules.hpp"
#include "uriparser_support.hpp"
#include "validation/launch_link_on_path.hpp"
#include "validation/service_domain.hpp"
#include "verdict_log.hpp"

namespace velquarin::oracle {
namespace {

constexpr std::string_view kTargetPath = "/spacemap/preloader.swf";
// Counted in UTF-16 units by utf16Units, not in bytes; a target of exactly 8192 units still
// passes.
constexpr std::size_t kLongestTarget = 8192;

// Folds ASCII letters alone and leaves other bytes as they are, so the result does not depend on
// the locale.
std::string lowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Only text is folded, so lowerPrefix must already be in lower case.
bool startsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
  return text.size() >= lowerPrefix.size() &&
         lowerCased(text.substr(0, lowerPrefix.size())) == lowerPrefix;
}

std::optional<std::string> textOf(const UriTextRangeA& range) {
  if (range.first == nullptr) return std::nullopt;
  return std::string(range.first, range.afterLast);
}

struct QueryItem {
  std::string written;               // the name as the link has it
  std::string name;                  // decoded
  std::optional<std::string> value;  // decoded; none without "="
};

// Items split on "&", name and value on the first "="; uriparser decodes both. Its own query
// dissection hands back NUL-terminated strings, which would cut a name at an escaped NUL.
std::vector<QueryItem> queryItems(std::string_view query) {
  // There is at least one item, even for an empty query. "a&t%61rget=x&=" gives "a" without a
  // value, "target" with "x", and an empty name with an empty value.
  std::vector<QueryItem> items;
  std::size_t start = 0;
  while (true) {
    // min turns "not found" into the end of the query, which is also what ends the loop. After a
    // trailing "&" start equals the size, and one empty item follows.
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view item = query.substr(start, end - start);
    const std::size_t equals = item.find('=');
    QueryItem parsed{.written = std::string(item.substr(0, equals)),
                     .name = unescapeWithUriparser(item.substr(0, equals)),
                     .value = {}};
    if (equals != std::string_view::npos) {
      parsed.value = unescapeWithUriparser(item.substr(equals + 1));
    }
    items.push_back(std::move(parsed));
    if (end == query.size()) break;
    start = end + 1;
  }
  return items;
}

// The last "target" item's value, when there is exactly one such item and it has a value.
std::optional<std::string> singleTargetValue(std::string_view query, std::string& reason) {
  // Names are compared decoded and with their case, so "t%61rget" counts and "Target" does not.
  // reason is written just when no value is returned. A second match overwrites value, which does
  // no harm because the count then refuses the link.
  int count = 0;
  std::optional<std::string> value;
  for (QueryItem& item : queryItems(query)) {
    if (item.name != "target") continue;
    ++count;
    value = std::move(item.value);
  }
  if (count != 1) {
    reason = std::to_string(count) + " target items";
    return std::nullopt;
  }
  if (!value) reason = "a target item without a value";
  return value;
}

// The octets come in the order written, so the first is the leftmost number. uriparser takes four
// decimal numbers without leading zeros and returns non-zero for anything else, such as 127.1 or
// 010.0.0.1.
std::optional<std::array<unsigned char, 4>> ipv4Address(std::string_view host) {
  std::array<unsigned char, 4> octets{};
  if (uriParseIpFourAddressA(octets.data(), host.data(), host.data() + host.size()) != 0) {
    return std::nullopt;
  }
  return octets;
}

bool isPrivateHost(std::string_view host) {
  if (host == "localhost" || host.ends_with(".local")) return true;
  const auto octets = ipv4Address(host);
  if (!octets) return false;
  const auto [a, b, c, d] = *octets;
  return a == 127 || a == 10 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31);
}

// Compares the whole host, so no other subdomain gets through. The caller lower-cases the host, so
// kServiceDomain must be in lower case to match at all.
bool isServiceHost(std::string_view host) {
  return host == kServiceDomain || host == "www." + std::string(kServiceDomain);
}

// RFC 3986 leaves an empty port to mean the scheme's default, so another parser may read one so.
bool isSecurePort(std::string_view digits) {
  // For "000443" significant is 3 and "443" remains. "0" has no significant digit and is refused.
  // Comparing text instead of a number means that no large port can wrap round to 443.
  const std::size_t significant = digits.find_first_not_of('0');
  return digits.empty() ||
         (significant != std::string_view::npos && digits.substr(significant) == "443");
}

// Returns the first objection, or none when the target is allowed. Expects the target already
// decoded from the link's query.
std::optional<std::string> whyTargetIsNotAllowed(std::string_view target) {
  const auto uri = readWithUriparser(target);
  if (!uri) return "uriparser cannot parse the target";
  const auto units = utf16Units(target);
  if (!units || *units > kLongestTarget) return "the target is longer than 8192 units";
  if (uri->userInfo) return "uriparser sees user information \"" + *uri->userInfo + "\"";
  if (!uri->host) return "uriparser sees no host in the target";
  // The path is decoded but keeps its case and its dots: "%70reloader.swf" matches,
  // "Preloader.swf" and "/spacemap/./preloader.swf" do not. An escaped slash matches as well and
  // is left to StrictReading::kEscapedDelimiter.
  if (const std::string path = unescapeWithUriparser(uri->path); path != kTargetPath) {
    return "uriparser sees the path \"" + printable(path) + "\"";
  }

  const std::string scheme = lowerCased(uri->scheme);
  // Decoding has to come before folding: "%4C" becomes "L" and then "l", while the other way round
  // the "L" would remain.
  const std::string host = lowerCased(unescapeWithUriparser(*uri->host));
  const auto seen = [&] {
    return "uriparser sees host \"" + printable(host) + "\"" +
           (uri->hostIsIpLiteral ? " (an IP literal)" : "");
  };
  if (scheme == "https") {
    if (uri->hostIsIpLiteral || !isServiceHost(host)) return seen() + ", not the service host";
    if (uri->port && !isSecurePort(*uri->port)) return "uriparser sees port " + *uri->port;
    return std::nullopt;
  }
  if (scheme == "http") {
    if (uri->hostIsIpLiteral || !isPrivateHost(host)) return seen() + ", not a private host";
    return std::nullopt;
  }
  return "uriparser sees the scheme \"" + scheme + "\"";
}

bool isPlainHost(std::string_view host) {
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
}

bool isAllowedInUri(char c) {
  constexpr std::string_view kMarks = "-._~:/?#[]@!$&'()*+,;=";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kMarks.find(c) != std::string_view::npos;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Where the text holds a character RFC 3986 allows nowhere, or a "%" that starts no escape.
std::optional<std::size_t> firstRefusedCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // An escape needs two more characters: in "%4" at index 0, i + 2 is 2 and equals the size,
      // so the "%" itself is reported.
      if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return i;
      i += 2;
    } else if (!isAllowedInUri(text[i])) {
      return i;
    }
  }
  return std::nullopt;
}

OracleVerdict rejected(std::string reason) {
  return OracleVerdict{.accepted = false, .target = {}, .reason = std::move(reason)};
}

}  // namespace

// textOf copies each part, so the reading outlives both the local parse and the text it was made
// from.
std::optional<UriparserReading> readWithUriparser(std::string_view text) {
  const UriparserParse parsed(text);
  if (parsed.get() == nullptr) return std::nullopt;
  const UriUriA& uri = *parsed.get();
  // uriparser also takes relative references; a launch link and a target need a scheme.
  auto scheme = textOf(uri.scheme);
  if (!scheme) return std::nullopt;

  UriparserReading reading;
  reading.scheme = std::move(*scheme);
  reading.userInfo = textOf(uri.userInfo);
  reading.host = textOf(uri.hostText);
  reading.hostIsIpLiteral = uri.hostData.ip6 != nullptr || uri.hostData.ipFuture.first != nullptr;
  reading.port = textOf(uri.portText);
  reading.query = textOf(uri.query);
  // Builds "/a/b" from "x:/a/b", where there is no authority: this slash comes first and the loop
  // then puts one between the segments. "x:a/b" stays "a/b".
  if (uri.absolutePath == URI_TRUE) reading.path = "/";
  for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr; segment = segment->next) {
    // With an authority every segment follows a "/"; without one they are only separated by it.
    if (reading.host || segment != uri.pathHead) reading.path += '/';
    reading.path += textOf(segment->text).value_or("");
  }
  return reading;
}

// Gives none when the text is not well-formed UTF-8, and callers also use it for that check alone.
// Empty text gives 0.
std::optional<std::size_t> utf16Units(std::string_view text) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    std::uint32_t codePoint = lead;
    std::uint32_t smallest = 0;
    // Must come before the test for F0: F8 masked with 07 is 0, so F8 9F 98 80 would otherwise
    // decode to U+1F600 like F0 9F 98 80.
    if (lead >= 0xF8) return std::nullopt;  // no character starts with F8 to FF
    if (lead >= 0xF0) {
      length = 4;
      codePoint = lead & 0x07U;
      smallest = 0x10000;
    } else if (lead >= 0xE0) {
      length = 3;
      codePoint = lead & 0x0FU;
      smallest = 0x800;
    } else if (lead >= 0xC0) {
      length = 2;
      codePoint = lead & 0x1FU;
      smallest = 0x80;
    } else if (lead >= 0x80) {
      return std::nullopt;  // a continuation byte with nothing in front
    }
    // Keeps the loop below inside the text: a final C3 wants 2 bytes and has 1.
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0U) != 0x80U) return std::nullopt;
      codePoint = (codePoint << 6U) | (next & 0x3FU);
    }
    // Catches what the bit patterns let through: C0 AF gives 2F, below 80, so it is overlong; ED
    // A0 80 gives D800, a surrogate; F4 90 80 80 gives 110000, past the last code point.
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return std::nullopt;
    }
    units += codePoint >= 0x10000 ? 2 : 1;
    i += length;
  }
  return units;
}

// A link refused for its own parts has an empty target. Once a single target is decoded, it stays
// in the verdict even if refused. The link's port, path and user information play no part here.
OracleVerdict judgeWithUriparser(std::string_view link) {
  const auto uri = readWithUriparser(link);
  if (!uri) return rejected("uriparser cannot parse the link");
  if (lowerCased(uri->scheme) != "velquarin-local") return rejected("the link's scheme");
  if (!uri->host || uri->hostIsIpLiteral ||
      lowerCased(unescapeWithUriparser(*uri->host)) != "launch") {
    return rejected("the link's host");
  }
  if (!uri->query) return rejected("the link has no query");

  std::string reason;
  auto target = singleTargetValue(*uri->query, reason);
  if (!target) return rejected(reason);
  OracleVerdict verdict{.accepted = false, .target = std::move(*target), .reason = {}};
  if (auto why = whyTargetIsNotAllowed(verdict.target)) {
    verdict.reason = std::move(*why);
  } else {
    verdict.accepted = true;
  }
  return verdict;
}

std::string_view describe(StrictReading reading) {
  switch (reading) {
    case StrictReading::kLinkHostAsWritten:
      return "the link's host is compared as written, without decoding";
    case StrictReading::kTextNotUtf8:
      return "a query value or the link's user part does not decode to UTF-8";
    case StrictReading::kTargetHostNotPlain:
      return "the target's host is not plain letters, digits, hyphens and dots";
    case StrictReading::kEmptyPort:
      return "the target has an empty port";
    case StrictReading::kPortPastLast:
      return "a port of the link or the target is past 65535";
    case StrictReading::kEscapedDelimiter:
      return "the target's path holds an escaped delimiter";
    case StrictReading::kNameNotPrintable:
      return "a query item name does not decode to printable ASCII";
    case StrictReading::kNameReadAsTargetByPhp:
      return "PHP's parse_str reads another query item's name as target";
    case StrictReading::kLocalNameNotDns:
      return "the target's .local name is no DNS name";
    case StrictReading::kLocalNameLikeIpv4:
      return "the target's .local name starts like an IPv4 address";
  }
  return "?";
}

// Returns the first reading that applies, in this order, so moving a check can change the answer
// for a link that breaks two. None can also mean that the link does not parse or has no single
// target; judgeWithUriparser refuses those itself.
std::optional<StrictReading> strictReadingAgainst(std::string_view link) {
  const auto uri = readWithUriparser(link);
  if (!uri) return std::nullopt;
  if (uri->host && uri->host->find('%') != std::string::npos) {
    return StrictReading::kLinkHostAsWritten;
  }
  if (uri->userInfo && !utf16Units(unescapeWithUriparser(*uri->userInfo))) {
    return StrictReading::kTextNotUtf8;
  }
  if (uri->port && isPortPastLast(*uri->port)) return StrictReading::kPortPastLast;
  if (!uri->query) return std::nullopt;
  // Goes through all items, not just the target, since the strict readings cover the whole query.
  // Within an item the value is checked before the name.
  for (const QueryItem& item : queryItems(*uri->query)) {
    if (item.value && !utf16Units(*item.value)) return StrictReading::kTextNotUtf8;
    if (!isPrintableAscii(item.name)) return StrictReading::kNameNotPrintable;
    if (item.name != "target" && phpVariableName(item.written) == "target") {
      return StrictReading::kNameReadAsTargetByPhp;
    }
  }

  std::string reason;
  const auto target = singleTargetValue(*uri->query, reason);
  if (!target) return std::nullopt;
  const auto targetUri = readWithUriparser(*target);
  if (!targetUri || !targetUri->host) return std::nullopt;
  // The host is tested as written, so a "%" is enough to fail, even where the escape decodes to a
  // plain letter.
  if (targetUri->hostIsIpLiteral || !isPlainHost(*targetUri->host)) {
    return StrictReading::kTargetHostNotPlain;
  }
  if (targetUri->port && targetUri->port->empty()) return StrictReading::kEmptyPort;
  if (targetUri->port && isPortPastLast(*targetUri->port)) return StrictReading::kPortPastLast;
  if (hasEscapedDelimiter(targetUri->path)) return StrictReading::kEscapedDelimiter;
  const std::string host = lowerCased(*targetUri->host);
  if (isMalformedLocalName(host)) return StrictReading::kLocalNameNotDns;
  if (host.ends_with(".local") && startsWithFourDigitLabels(host)) {
    return StrictReading::kLocalNameLikeIpv4;
  }
  return std::nullopt;
}

std::optional<std::string> curlDisagreement(std::string_view target) {
  const auto curl = readWithCurl(target);
  if (!curl) return "curl refuses the target";
  const auto uri = readWithUriparser(target);
  if (!uri || !uri->host) return "uriparser sees no host in the target";
  if (lowerCased(curl->scheme) != lowerCased(uri->scheme)) {
    return "curl sees the scheme \"" + curl->scheme + "\"";
  }
  if (lowerCased(curl->host) != lowerCased(*uri->host)) {
    return "curl sees host \"" + printable(curl->host) + "\"";
  }
  // Makes "000443" and "443" equal. The fallback to "0" lets "000" match "0", as text of zeros has
  // no significant digit to start from.
  const auto significant = [](std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return std::string(first == std::string_view::npos ? "0" : digits.substr(first));
  };
  // An empty port is no port to curl; the validator never accepts one.
  const bool uriHasPort = uri->port && !uri->port->empty();
  if (uriHasPort != curl->port.has_value() ||
      (uriHasPort && significant(*uri->port) != significant(*curl->port))) {
    return "curl sees port \"" + curl->port.value_or("none") + "\"";
  }
  if (curl->hasUserInfo) return std::string("curl sees user information");
  // Both paths are compared with their escapes and their case.
  if (curl->path != uri->path) return "curl sees the path \"" + printable(curl->path) + "\"";
  return std::nullopt;
}

// Returns what is wrong with the verdict, or none. A rejection must carry no target, and if the
// oracle accepts the link a strict reading has to explain it.
std::optional<std::string> findFault(std::string_view link, const LaunchVerdict& verdict) {
  const OracleVerdict second = judgeWithUriparser(link);
  if (!verdict.accepted) {
    if (!verdict.target.empty()) return "a rejected link hands on a target";
    if (second.accepted && !strictReadingAgainst(link)) {
      return "rejected, though uriparser's reading allows it and no strict reading forbids it; "
             "target \"" +
             printable(second.target) + "\"";
    }
    return std::nullopt;
  }

  const std::string& target = verdict.target;
  const auto shown = [&] { return " (target \"" + printable(target) + "\")"; };
  // The scheme, character and length checks read the target text directly and come first, so they
  // hold even where uriparser misreads it. After them the oracle, the strict readings and curl
  // each have to agree.
  if (!startsWithIgnoringCase(target, "http://") && !startsWithIgnoringCase(target, "https://")) {
    return "the accepted target does not start with http:// or https://" + shown();
  }
  if (const auto at = firstRefusedCharacter(target)) {
    return "the accepted target holds a character RFC 3986 refuses at " + std::to_string(*at) +
           shown();
  }
  if (const auto units = utf16Units(target); !units || *units > kLongestTarget) {
    return "the accepted target is longer than 8192 units" + shown();
  }
  if (!second.accepted) return "accepted, but " + second.reason + shown();
  if (second.target != target) {
    return "accepted target is not uriparser's decoding of the one target item, \"" +
           printable(second.target) + "\"" + shown();
  }
  if (const auto reading = strictReadingAgainst(link)) {
    return "accepted, though " + std::string(describe(*reading)) + shown();
  }
  if (auto why = curlDisagreement(target)) return "accepted, but " + *why + shown();
  return std::nullopt;
}

// Runs the validator twice, since its answer must depend on the link alone, and compares the rule
// it names along with the verdict. accepted must go together with LinkRule::none.
std::optional<std::string> checkLaunchLink(std::string_view link) {
  const LaunchVerdict first = validateLaunchLink(link);
  testing::logVerdict(link, first);
  const LaunchVerdict again = validateLaunchLink(link);
  if (first.accepted != again.accepted || first.target != again.target ||
      first.refusedBy != again.refusedBy) {
    return "two validations of the same link disagree";
  }
  if (first.accepted != (first.refusedBy == LinkRule::none)) {
    return "the verdict and the rule it names disagree";
  }
  // Forces each scan path this machine offers; all must reach the default call's verdict, target
  // and rule.
  for (const ScanPath path : availableScanPaths()) {
    const LaunchVerdict forced = validateLaunchLink(link, path);
    if (forced.accepted != first.accepted || forced.target != first.target) {
      return "the " + std::string(nameOf(path)) + " scan path decides otherwise";
    }
    if (forced.refusedBy != first.refusedBy) {
      return "the " + std::string(nameOf(path)) + " scan path names another rule";
    }
  }
  return findFault(link, first);
}

// Escapes each byte that is no ASCII letter or digit, "-" and "/" included, so decoding gives back
// the target exactly, even with NUL bytes or "&" in it.
std::string linkCarrying(std::string_view target) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string link = "velquarin-local://launch?target=";
  for (const char c : target) {
    // char may be signed; without the cast a byte from 80 up could become a negative index into
    // kHex.
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      link += c;
    } else {
      link += '%';
      link += kHex[byte >> 4U];
      link += kHex[byte & 0x0FU];
    }
  }
  return link;
}

// The backslash is escaped too, so a real NUL, shown as \x00, cannot be confused with those four
// characters typed out.
std::string printable(std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4U];
      out += kHex[byte & 0x0FU];
    }
  }
  return out;
}

}  // namespace velquarin::oracle
