/*
 * Cuts an absolute URI into views at its delimiters and checks each piece against a table of the
 * bytes its component may hold. The tables are built at compile time from one classification of
 * all 256 byte values, so a check costs one lookup per byte. The scheme comes off the front, then
 * fragment and query off the back, so that the authority and path are searched only in what
 * remains. The first piece that breaks its rule ends the parse with no result.
 */
#include "validation/uri_reference.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace velquarin {
namespace {

// One bit per class, since a byte can belong to several: "a" is kAlpha and kHex, "+" is kSubDelim
// and kSchemeMark.
enum CharClass : std::uint8_t {
  kAlpha = 1 << 0,
  kDigit = 1 << 1,
  kHex = 1 << 2,
  kUnreservedMark = 1 << 3,  // - . _ ~
  kSubDelim = 1 << 4,        // ! $ & ' ( ) * + , ; =
  kSchemeMark = 1 << 5,      // + - .
};

using CharTable = std::array<std::uint8_t, 256>;

constexpr void mark(CharTable& table, std::string_view chars, std::uint8_t classes) {
  for (char c : chars) table[static_cast<unsigned char>(c)] |= classes;
}

constexpr CharTable makeCharClasses() {
  CharTable table{};
  mark(table, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", kAlpha);
  mark(table, "0123456789", kDigit | kHex);
  mark(table, "abcdefABCDEF", kHex);
  mark(table, "-._~", kUnreservedMark);
  mark(table, "!$&'()*+,;=", kSubDelim);
  mark(table, "+-.", kSchemeMark);
  return table;
}

constexpr CharTable kCharClasses = makeCharClasses();

// True when the byte has at least one of the given classes. The cast keeps bytes past 0x7F from
// becoming negative indexes where char is signed.
constexpr bool hasClass(char c, std::uint8_t classes) {
  return (kCharClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

// Which bytes a component may hold as they are: unreserved characters, sub-delimiters and the
// component's own extra ones. A "%" is not among them; it must start an escape.
using ComponentRule = std::array<bool, 256>;

constexpr ComponentRule makeRule(std::string_view extra) {
  ComponentRule allowed{};
  for (std::size_t c = 0; c < allowed.size(); ++c) {
    allowed[c] = hasClass(static_cast<char>(c), kAlpha | kDigit | kUnreservedMark | kSubDelim);
  }
  for (char c : extra) allowed[static_cast<unsigned char>(c)] = true;
  return allowed;
}

constexpr ComponentRule kUserinfo = makeRule(":");
constexpr ComponentRule kRegName = makeRule("");
constexpr ComponentRule kPath = makeRule(":@/");
constexpr ComponentRule kQueryOrFragment = makeRule(":@/?");

// An empty part passes. Callers cut at delimiters first, so an escape cannot reach across one: in
// "x:a%2?b" the path is "a%2" and fails.
bool isWellFormed(std::string_view part, const ComponentRule& allowed) {
  const char* c = part.data();
  const char* const end = c + part.size();
  while (c != end) {
    if (allowed[static_cast<unsigned char>(*c)]) {
      ++c;
      continue;
    }
    // The length test must come before c[1] and c[2] are read: for "%4" at the end, end - c is 2.
    if (*c != '%' || end - c < 3 || !hasClass(c[1], kHex) || !hasClass(c[2], kHex)) return false;
    c += 3;
  }
  return true;
}

// std::ranges::all_of is missing from older libc++ releases, Apple's among them.
template <typename Predicate>
bool allOf(std::string_view s, Predicate predicate) {
  return std::all_of(s.begin(), s.end(), predicate);
}

bool isScheme(std::string_view s) {
  return !s.empty() && hasClass(s.front(), kAlpha) &&
         allOf(s, [](char c) { return hasClass(c, kAlpha | kDigit | kSchemeMark); });
}

// Accepts an empty text and sets no upper bound, so as a port both "" and "99999" pass.
bool isDigits(std::string_view s) {
  return allOf(s, [](char c) { return hasClass(c, kDigit); });
}

// "[" IPv6address / IPvFuture "]". The launcher accepts no bracketed host anywhere, so the inside
// is held only to the characters those forms may use.
bool isIpLiteral(std::string_view host) {
  // At least three characters means the inside is not empty, which inside.front() relies on; "[]"
  // stops here.
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
  const std::string_view inside = host.substr(1, host.size() - 2);
  if (inside.front() == 'v' || inside.front() == 'V') {
    const std::size_t dot = inside.find('.');
    // Requires something on both sides of the dot: "v.a" has dot 1 and "v1." ends at its dot,
    // while "v1.a" passes.
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == inside.size()) return false;
    if (!allOf(inside.substr(1, dot - 1), [](char c) { return hasClass(c, kHex); })) {
      return false;
    }
    const std::string_view rest = inside.substr(dot + 1);
    // kUserinfo has the right characters, but isWellFormed() would also let escapes through, hence
    // the separate test for "%".
    return rest.find('%') == std::string_view::npos && isWellFormed(rest, kUserinfo);
  }
  return allOf(inside, [](char c) { return hasClass(c, kHex) || c == ':' || c == '.'; });
}

std::optional<UriAuthority> parseAuthority(std::string_view text) {
  UriAuthority authority;
  std::string_view hostAndPort = text;
  // Userinfo goes first because it may contain ":"; in "u:p@h:80" the host would otherwise end
  // after "u". A second "@" falls into the host or port and fails there.
  if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
    authority.userinfo = text.substr(0, at);
    if (!isWellFormed(*authority.userinfo, kUserinfo)) return std::nullopt;
    hostAndPort = text.substr(at + 1);
  }

  std::size_t hostEnd = 0;
  if (!hostAndPort.empty() && hostAndPort.front() == '[') {
    // The port is looked for only after the bracket, as the address itself contains colons.
    const std::size_t close = hostAndPort.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    hostEnd = close + 1;
    if (!isIpLiteral(hostAndPort.substr(0, hostEnd))) return std::nullopt;
  } else {
    // Without a colon, find() gives npos, the largest value, and min() turns it into the full
    // length. An empty host passes.
    hostEnd = std::min(hostAndPort.find(':'), hostAndPort.size());
    if (!isWellFormed(hostAndPort.substr(0, hostEnd), kRegName)) return std::nullopt;
  }
  authority.host = hostAndPort.substr(0, hostEnd);

  const std::string_view afterHost = hostAndPort.substr(hostEnd);
  if (!afterHost.empty()) {
    // After a bracketed host anything can follow, so "[::1]x" is rejected here.
    if (afterHost.front() != ':' || !isDigits(afterHost.substr(1))) return std::nullopt;
    authority.port = afterHost.substr(1);
  }
  return authority;
}

}  // namespace

std::optional<AbsoluteUri> parseAbsoluteUri(std::string_view text) {
  AbsoluteUri uri;

  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || !isScheme(text.substr(0, colon))) return std::nullopt;
  uri.scheme = text.substr(0, colon);
  std::string_view rest = text.substr(colon + 1);

  // Fragment first: a "#" can stand nowhere else, so the first one ends everything before it.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    uri.fragment = rest.substr(hash + 1);
    // A second "#" remains in the fragment, whose rule does not allow it.
    if (!isWellFormed(*uri.fragment, kQueryOrFragment)) return std::nullopt;
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    uri.query = rest.substr(question + 1);
    if (!isWellFormed(*uri.query, kQueryOrFragment)) return std::nullopt;
    rest = rest.substr(0, question);
  }

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = std::min(rest.find('/'), rest.size());
    uri.authority = parseAuthority(rest.substr(0, slash));
    if (!uri.authority) return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!isWellFormed(rest, kPath)) return std::nullopt;
  uri.path = rest;
  return uri;
}

}  // namespace velquarin
