#pragma once

#include <string>
#include <string_view>

#include "validation/service_domain.hpp"

namespace velquarin::testing {

// Escapes every byte but the unreserved ones, as a careful sender of a launch link would.
inline std::string percentEncoded(std::string_view text) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // The cast keeps bytes from 0x80 up non-negative, so both halves are valid indexes into kHex:
    // 0xC3 gives 12 and 3, written %C3.
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

inline std::string linkFor(std::string_view target) {
  return "velquarin-local://launch?target=" + percentEncoded(target);
}

// An http:// target, which the rules take only on the player's own network.
inline bool isPlainHttp(std::string_view target) {
  constexpr std::string_view kStart = "http://";
  if (target.size() < kStart.size()) return false;
  for (std::size_t i = 0; i < kStart.size(); ++i) {
    if ((target[i] | 0x20) != kStart[i]) return false;
  }
  return true;
}

// A link made by linkFor() whose target is http://.
inline bool carriesPlainHttp(std::string_view link) {
  return link.find("?target=http%3A%2F%2F") != std::string_view::npos;
}

inline const std::string kService(kServiceDomain);
inline const std::string kPath = "/spacemap/preloader.swf";
inline const std::string kServiceTarget = "https://" + kService + kPath;

}  // namespace velquarin::testing
