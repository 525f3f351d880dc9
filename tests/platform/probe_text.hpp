#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace velquarin::probe {

// One value per output line: backslash, line breaks and other control bytes are escaped, every
// other byte (UTF-8 included) is kept, so a value can be compared byte for byte.
inline std::string escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      char hex[5];
      (void)std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace velquarin::probe
