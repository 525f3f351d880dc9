#pragma once

// The oracle's own statement of the rules where the validator is stricter than the allow-list
// read literally; written apart from the validator's code so that the two can disagree.

#include <string>
#include <string_view>

namespace velquarin::oracle {

// Digits whose value is past 65535, leading zeros aside.
bool isPortPastLast(std::string_view digits);

// An escape in a path that stands for a gen-delim or sub-delim of RFC 3986.
bool hasEscapedDelimiter(std::string_view path);

// Decoded text of U+0020 to U+007E only.
bool isPrintableAscii(std::string_view decoded);

// The variable name PHP's parse_str makes of a query item's name as written: escapes decoded and
// "+" as a space, then the leading spaces dropped, the name cut at a NUL or a "[" (its array
// syntax), and every other space or "." made a "_".
std::string phpVariableName(std::string_view written);

// A lower-case name ending in ".local" whose labels are no DNS labels.
bool isMalformedLocalName(std::string_view host);

// Three labels of digits only, and a fourth that starts with one: "8.8.8.8.local",
// "1.1.1.1x.local".
bool startsWithFourDigitLabels(std::string_view host);

}  // namespace velquarin::oracle
