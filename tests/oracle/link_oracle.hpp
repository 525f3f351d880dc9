#pragma once

// A second opinion on launch links, read through uriparser instead of our own parser, and on
// accepted targets a third, read through libcurl. Tests and the fuzzer use it; the launcher never
// does.

#include <optional>
#include <string>
#include <string_view>

#include "validation/launch_link.hpp"

namespace velquarin::oracle {

// What uriparser reads in a URI with a scheme; every part as written, nothing decoded.
struct UriparserReading {
  std::string scheme;
  std::optional<std::string> userInfo;
  std::optional<std::string> host;  // present with an authority; an IP literal without brackets
  bool hostIsIpLiteral = false;     // IPv6 or IPvFuture
  std::optional<std::string> port;  // present (maybe empty) when a ":" follows the host
  std::string path;                 // segments joined with "/"
  std::optional<std::string> query;
};

std::optional<UriparserReading> readWithUriparser(std::string_view text);

// UTF-16 length of text that is valid UTF-8; none when it is not.
std::optional<std::size_t> utf16Units(std::string_view text);

// The allow-list applied to uriparser's reading, with the lenient choices another parser may
// make: hosts decoded before they are compared, an empty port taken as no port. No strict reading
// of ours is in it.
struct OracleVerdict {
  bool accepted = false;
  std::string target;  // the one "target" item's value as uriparser decodes it, when there is one
  std::string reason;  // why it is not accepted
};
OracleVerdict judgeWithUriparser(std::string_view link);

// Our readings that are stricter than that allow-list.
enum class StrictReading {
  kLinkHostAsWritten,      // the link's host is not decoded before it is compared
  kTextNotUtf8,            // a query value or the link's user part whose escapes are not UTF-8
  kTargetHostNotPlain,     // the target's host holds more than letters, digits, hyphens and dots
  kEmptyPort,              // a ":" after the target's host with no digits
  kPortPastLast,           // a port of the link or the target past 65535
  kEscapedDelimiter,       // an escaped gen-delim or sub-delim in the target's path
  kNameNotPrintable,       // a query item name that does not decode to printable ASCII
  kNameReadAsTargetByPhp,  // another query item whose name PHP's parse_str reads as "target"
  kLocalNameNotDns,        // a name ending in ".local" whose labels are no DNS labels
  kLocalNameLikeIpv4,  // a name ending in ".local" that starts with four runs of digits and dots
};
std::string_view describe(StrictReading reading);

// The strict reading of ours that a link runs into, if any.
std::optional<StrictReading> strictReadingAgainst(std::string_view link);

// Where curl reads a target otherwise than uriparser does: its scheme, host, port, user
// information or path as written; or refuses it.
std::optional<std::string> curlDisagreement(std::string_view target);

// What is wrong with a verdict on a link, if anything: the invariants of an accepted target
// (curl reads it as uriparser does, and no strict reading forbids it), and agreement with
// uriparser in both directions.
std::optional<std::string> findFault(std::string_view link, const LaunchVerdict& verdict);

// Validates the link twice, and once on each scan path, and checks the verdicts.
std::optional<std::string> checkLaunchLink(std::string_view link);

// A link whose one "target" item decodes to exactly the given bytes.
std::string linkCarrying(std::string_view target);

// Non-printable bytes as \xNN, for messages.
std::string printable(std::string_view text);

}  // namespace velquarin::oracle
