/*
 * Parses a URL with libcurl and copies the parts into plain strings, so no curl memory leaves this
 * code. The handle is freed on every return path, and a URL without scheme, host or path yields no
 * reading.
 */
#include "curl_reading.hpp"

#include <curl/curl.h>

#include <memory>

namespace velquarin::oracle {
namespace {

using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// The part, or none when curl has none (CURLUE_NO_USER, CURLUE_NO_PORT and the like).
std::optional<std::string> partOf(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
  // Copied before curl_free, as curl allocates the text for the caller.
  std::string copy(text);
  curl_free(text);
  return copy;
}

}  // namespace

std::optional<CurlReading> readWithCurl(std::string_view url) {
  if (url.find('\0') != std::string_view::npos) return std::nullopt;
  const CurlUrl handle(curl_url(), &curl_url_cleanup);
  if (!handle) return std::nullopt;
  // A string_view need not end in NUL, but curl expects a C string.
  const std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;

  auto scheme = partOf(handle.get(), CURLUPART_SCHEME);
  auto host = partOf(handle.get(), CURLUPART_HOST);
  auto path = partOf(handle.get(), CURLUPART_PATH);
  if (!scheme || !host || !path) return std::nullopt;
  return CurlReading{
      .scheme = std::move(*scheme),
      .host = std::move(*host),
      .port = partOf(handle.get(), CURLUPART_PORT),
      .hasUserInfo = partOf(handle.get(), CURLUPART_USER) ||
                     partOf(handle.get(), CURLUPART_PASSWORD) ||
                     partOf(handle.get(), CURLUPART_OPTIONS),
      .path = std::move(*path),
  };
}

}  // namespace velquarin::oracle
