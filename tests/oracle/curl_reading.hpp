#pragma once

// A third reader of targets: libcurl's URL API, a test-only dependency like uriparser. The
// launcher never links libcurl.

#include <optional>
#include <string>
#include <string_view>

namespace velquarin::oracle {

// What curl reads in a URL, each part as curl hands it back, nothing decoded.
struct CurlReading {
  std::string scheme;               // lower case
  std::string host;                 // as written, but IPv4 numbers in curl's own dotted form
  std::optional<std::string> port;  // present when written; curl drops leading zeros
  bool hasUserInfo = false;         // a user, a password or login options, even empty ones
  std::string path;                 // "/" when none is written; dot segments removed
};

// None when curl refuses the URL, or when the text holds a NUL, which curl's C string would cut.
std::optional<CurlReading> readWithCurl(std::string_view url);

}  // namespace velquarin::oracle
