#include "platform/windows/system_message.hpp"

#include <windows.h>

#include <string_view>

#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

std::string systemMessage(std::uint32_t error) {
  wchar_t* buffer = nullptr;
  // Some messages hold inserts (%1) that only the failing call could fill in.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view text(buffer, buffer == nullptr ? 0 : length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.remove_suffix(1);
  }
  std::string message = toUtf8Replacing(text);
  LocalFree(buffer);
  if (message.empty()) return "Erro " + std::to_string(error) + " do Windows.";
  return message;
}

}  // namespace velquarin::windows
