#pragma once

// uriparser's parse and decoding, for the oracle and the benchmark's peer; the launcher never
// uses uriparser.

#include <uriparser/Uri.h>

#include <string>
#include <string_view>

namespace velquarin {

class UriparserParse {
 public:
  explicit UriparserParse(std::string_view text) {
    const char* errorPos = nullptr;
    parsed_ = uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(), &errorPos) ==
              URI_SUCCESS;
  }
  UriparserParse(const UriparserParse&) = delete;
  UriparserParse& operator=(const UriparserParse&) = delete;
  UriparserParse(UriparserParse&&) = delete;
  UriparserParse& operator=(UriparserParse&&) = delete;
  // uriparser frees a failed parse itself.
  ~UriparserParse() {
    if (parsed_) uriFreeUriMembersA(&uri_);
  }

  // None when the text is not a URI with a scheme.
  [[nodiscard]] const UriUriA* get() const { return parsed_ ? &uri_ : nullptr; }

 private:
  UriUriA uri_{};
  bool parsed_ = false;
};

// uriparser's percent-decoding, "+" left alone. It decodes in place into a NUL-terminated buffer
// and says where the result ends, so an escaped NUL does not cut the text short.
inline std::string unescapeWithUriparser(std::string_view text) {
  std::string buffer(text);
  const char* end = uriUnescapeInPlaceExA(buffer.data(), URI_FALSE, URI_BR_DONT_TOUCH);
  buffer.resize(static_cast<std::size_t>(end - buffer.data()));
  return buffer;
}

}  // namespace velquarin
