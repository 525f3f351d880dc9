/*
 * Has Windows format the message for an error code, trims its end and converts it to UTF-8,
 * falling back to a sentence with the number when nothing is left.
 */
#include "platform/windows/system_message.hpp"

#include <windows.h>

#include <array>
#include <string_view>

#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

std::string systemMessage(std::uint32_t error, const std::string& insert) {
  // An insert that cannot be converted becomes empty. The array below points into this string, so
  // it must outlive the FormatMessageW call.
  const std::wstring first = toWide(insert).value_or(std::wstring());
  // A message may name inserts up to %99; each is given one, so none is read past the array.
  std::array<DWORD_PTR, 99> inserts{};
  inserts.fill(reinterpret_cast<DWORD_PTR>(L""));
  inserts[0] = reinterpret_cast<DWORD_PTR>(first.c_str());
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
      reinterpret_cast<va_list*>(inserts.data()));
  // On failure the buffer stays null, and the view is empty.
  std::wstring_view text(buffer, buffer == nullptr ? 0 : length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.remove_suffix(1);
  }
  std::string message = toUtf8Replacing(text);
  // Only now, as text still pointed into the buffer during the conversion.
  LocalFree(buffer);
  if (message.empty()) return "Erro " + std::to_string(error) + " do Windows.";
  return message;
}

}  // namespace velquarin::windows
