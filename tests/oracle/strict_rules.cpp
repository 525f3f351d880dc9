/*
 * Tests ports, paths, decoded text, item names and hosts against the strict rules by plain scans
 * over their characters. The functions share no state and do not call one another, so they can be
 * used in any order. They do not prepare their input: the port test takes its argument to be
 * digits, and the host test finds an upper-case letter in a label malformed, so lower-casing comes
 * first.
 */
#include "strict_rules.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace velquarin::oracle {

bool isPortPastLast(std::string_view digits) {
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  const std::string_view significant = digits.substr(first);
  // Equal lengths compare as text in numeric order, so no conversion can overflow: "065535" is cut
  // to "65535" and passes, "65536" does not, and an empty port is not past the last.
  return significant.size() > 5 || (significant.size() == 5 && significant > "65535");
}

bool hasEscapedDelimiter(std::string_view path) {
  constexpr std::string_view kDelimiters = ":/?#[]@!$&'()*+,;=";
  for (std::size_t at = path.find('%'); at != std::string_view::npos && at + 2 < path.size();
       at = path.find('%', at + 1)) {
    const std::string hex(path.substr(at + 1, 2));
    // In "%%2F" the first "%" is passed over here, and the search goes on one character later to
    // find "%2F".
    if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
    if (kDelimiters.find(static_cast<char>(std::stoi(hex, nullptr, 16))) != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool isPrintableAscii(std::string_view decoded) {
  return std::all_of(decoded.begin(), decoded.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

std::string phpVariableName(std::string_view written) {
  // php_url_decode, then php_register_variable_ex.
  std::string decoded;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const char c = written[i];
    const bool isEscape = c == '%' && i + 2 < written.size() &&
                          std::isxdigit(static_cast<unsigned char>(written[i + 1])) != 0 &&
                          std::isxdigit(static_cast<unsigned char>(written[i + 2])) != 0;
    if (isEscape) {
      decoded += static_cast<char>(std::stoi(std::string(written.substr(i + 1, 2)), nullptr, 16));
      // Skips the two digits, so an escape is decoded once: "%2574" becomes "%74", not "t".
      i += 2;
    } else {
      decoded += c == '+' ? ' ' : c;
    }
  }
  // Leading spaces go before spaces become "_": "+t%61rget%5B0%5D" gives " target[0]", then
  // "target". The min turns npos into the size, as substr throws past the end.
  std::string name = decoded.substr(std::min(decoded.find_first_not_of(' '), decoded.size()));
  name = name.substr(0, std::min(name.find('\0'), name.size()));
  name = name.substr(0, std::min(name.find('['), name.size()));
  std::replace(name.begin(), name.end(), ' ', '_');
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

bool isMalformedLocalName(std::string_view host) {
  constexpr std::string_view kSuffix = ".local";
  if (!host.ends_with(kSuffix)) return false;
  // The labels with the dot in front of "local": every dot has to close a good label.
  const std::string_view labels = host.substr(0, host.size() - kSuffix.size() + 1);
  std::size_t length = 0;
  char previous = '.';
  for (const char c : labels) {
    if (c == '.') {
      // A zero length catches ".local" alone and two dots in a row.
      if (length == 0 || length > 63 || previous == '-') return true;
      length = 0;
    } else {
      const bool isLabelCharacter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
      if (!isLabelCharacter || (length == 0 && c == '-')) return true;
      ++length;
    }
    previous = c;
  }
  return false;
}

bool startsWithFourDigitLabels(std::string_view host) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::string_view rest = host;
  for (int label = 0; label < 3; ++label) {
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos) return false;
    if (!std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(dot), isDigit)) {
      return false;
    }
    rest.remove_prefix(dot + 1);
  }
  return !rest.empty() && isDigit(rest.front());
}

}  // namespace velquarin::oracle
