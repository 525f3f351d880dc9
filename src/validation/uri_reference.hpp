#pragma once

#include <optional>
#include <string_view>

namespace velquarin {

// The authority of a URI as written; every part still percent-encoded.
struct UriAuthority {
  // Present whenever an "@" stands in the authority, even with nothing in front of it.
  std::optional<std::string_view> userinfo;
  // Brackets of an IP literal included.
  std::string_view host;
  // Present whenever a ":" follows the host, even with no digits after it.
  std::optional<std::string_view> port;
};

// A URI split into its components; views into the parsed text, still percent-encoded.
struct AbsoluteUri {
  std::string_view scheme;
  std::optional<UriAuthority> authority;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

// Reads text as a URI with a scheme (RFC 3986, "URI" rule). Nothing is repaired: a character that
// is not allowed where it stands, or a "%" not followed by two hex digits, makes the whole text
// unparsable. Single pass over the text, no allocation.
std::optional<AbsoluteUri> parseAbsoluteUri(std::string_view text);

}  // namespace velquarin
