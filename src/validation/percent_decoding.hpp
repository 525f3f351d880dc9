#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velquarin {

// Turns each "%XX" into its byte; everything else, a "+" included, stays as it is. Fails on a "%"
// that is not followed by two hex digits.
std::optional<std::string> percentDecode(std::string_view encoded);

// Whether `encoded` is well formed and decodes to exactly `expected`; builds no string.
bool percentDecodesTo(std::string_view encoded, std::string_view expected);

// Whether `encoded` is well formed and decodes to printable ASCII only (U+0020 to U+007E).
bool decodesToPrintableAscii(std::string_view encoded);

// Whether PHP's parse_str reads the query item name `encoded` as `expected`, a name without "_",
// " ", "." or "[": it decodes "+" to a space (and "%2B" to "+"), drops the spaces in front, reads
// "." and the other spaces as "_", and ends the name at a "[", where its array syntax starts, or at
// a NUL. False for a malformed escape.
bool phpReadsNameAs(std::string_view encoded, std::string_view expected);

// Whether `encoded` equals `expected`, a text without "%", once the escapes of unreserved
// characters are decoded (RFC 3986, 6.2.2.2). Any other escape makes the two differ: "%2F" is not
// "/" but a character of a path segment.
bool equalsAfterUnreservedDecoding(std::string_view encoded, std::string_view expected);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
bool isValidUtf8(std::string_view bytes);

// Length in UTF-16 code units of text that is valid UTF-8.
std::size_t utf16Length(std::string_view validUtf8);

}  // namespace velquarin
