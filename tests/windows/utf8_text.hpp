#pragma once

// UTF-8 for what the Windows test programs write out. Standalone (these programs link none of
// the launcher's code): a lone surrogate becomes U+FFFD.
#include <windows.h>

#include <string>

namespace velquarin::testing {

inline std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

}  // namespace velquarin::testing
