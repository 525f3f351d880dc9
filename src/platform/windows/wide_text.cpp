/*
 * Converts between UTF-8 and UTF-16 with two Win32 calls: the first measures, the second fills a
 * string of exactly that size. Ill-formed text is refused, except in toUtf8Replacing, which
 * repairs lone surrogates and then goes through toUtf8. Empty text is answered before any call,
 * since Win32 takes a length of zero as an error.
 */
#include "platform/windows/wide_text.hpp"

#include <windows.h>

#include <climits>

namespace velquarin::windows {

namespace {

bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::wstring> toWide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  // The length is passed as an int, which the cast below could not hold beyond INT_MAX.
  if (utf8.size() > INT_MAX || utf8.find('\0') != std::string_view::npos) return std::nullopt;
  const int bytes = static_cast<int>(utf8.size());
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, wide.data(), units) !=
      units) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> toUtf8(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  if (utf16.size() > INT_MAX) return std::nullopt;
  const int units = static_cast<int>(utf16.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), units, nullptr,
                                        0, nullptr, nullptr);
  if (bytes <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), units, utf8.data(), bytes,
                          nullptr, nullptr) != bytes) {
    return std::nullopt;
  }
  return utf8;
}

std::string toUtf8Replacing(std::wstring_view utf16) {
  std::wstring repaired(utf16);
  for (std::size_t i = 0; i < repaired.size(); ++i) {
    // A valid pair is stepped over whole, or its low half would next be taken for a lone one. D83D
    // DE00 stays as it is; D83D 0041 becomes FFFD 0041.
    if (isHighSurrogate(repaired[i]) && i + 1 < repaired.size() &&
        isLowSurrogate(repaired[i + 1])) {
      ++i;
    } else if (isHighSurrogate(repaired[i]) || isLowSurrogate(repaired[i])) {
      repaired[i] = L'\xFFFD';
    }
  }
  return toUtf8(repaired).value_or(std::string());
}

}  // namespace velquarin::windows
