#include "platform/windows/registry_settings.hpp"

#include <windows.h>

#include <vector>

#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

namespace {

// %NAME% replaced by the variable's value from this process's environment; a name that is not set
// stays as written, as Windows leaves it.
std::optional<std::wstring> expandEnvironment(const std::wstring& text) {
  std::wstring expanded(text.size() + 1, L'\0');
  for (;;) {
    const DWORD units = ExpandEnvironmentStringsW(text.c_str(), expanded.data(),
                                                  static_cast<DWORD>(expanded.size()));
    if (units == 0) return std::nullopt;
    if (units <= expanded.size()) {
      expanded.resize(units - 1);  // without its NUL
      return expanded;
    }
    expanded.assign(units, L'\0');
  }
}

}  // namespace

std::optional<std::string> RegistrySettings::read(const std::string& name) const {
  const std::optional<std::wstring> valueName = toWide(name);
  if (!valueName) return std::nullopt;
  // Expanded here, not by RegGetValueW, so that what is read is what this code says.
  constexpr DWORD kTextTypes = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD bytes = 0;
  DWORD type = 0;
  LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, subkey_.c_str(), valueName->c_str(), kTextTypes,
                                &type, nullptr, &bytes);
  std::vector<wchar_t> buffer;
  // The value may grow between asking for its size and reading it.
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    buffer.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    const std::size_t size = buffer.size() * sizeof(wchar_t);
    bytes = static_cast<DWORD>(size);
    status = RegGetValueW(HKEY_CURRENT_USER, subkey_.c_str(), valueName->c_str(), kTextTypes, &type,
                          buffer.data(), &bytes);
    if (status == ERROR_SUCCESS) {
      // RegGetValueW ends the text with a NUL; an embedded one ends it there too.
      const std::wstring_view text(buffer.data());
      if (type != REG_EXPAND_SZ) return toUtf8(text);
      const std::optional<std::wstring> expanded = expandEnvironment(std::wstring(text));
      if (!expanded) return std::nullopt;
      return toUtf8(*expanded);
    }
  }
  return std::nullopt;
}

bool RegistrySettings::write(const std::string& name, const std::string& value) const {
  const std::optional<std::wstring> valueName = toWide(name);
  const std::optional<std::wstring> text = toWide(value);
  if (!valueName || !text) return false;
  const std::size_t bytes = (text->size() + 1) * sizeof(wchar_t);  // with its NUL
  if (bytes > MAXDWORD) return false;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LSTATUS status =
      RegSetValueExW(key, valueName->c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(text->c_str()), static_cast<DWORD>(bytes));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool RegistrySettings::remove(const std::string& name) const {
  const std::optional<std::wstring> valueName = toWide(name);
  if (!valueName) return false;
  const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, subkey_.c_str(), valueName->c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace velquarin::windows
