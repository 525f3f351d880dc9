#pragma once

#include <optional>
#include <string>

// Per-user settings as text values of one key under HKEY_CURRENT_USER.
namespace velquarin::windows {

// Where the launcher keeps its settings (the uninstaller removes the key).
inline constexpr const wchar_t* kSettingsKey = L"Software\\Sorvanta\\Velquarin Launcher";

class RegistrySettings {
 public:
  explicit RegistrySettings(std::wstring subkey) : subkey_(std::move(subkey)) {}

  // The value's text: a REG_SZ as it is written (a % in it is a %), a REG_EXPAND_SZ with its
  // %NAME% references replaced from the launcher's environment, as that type means. None when it
  // is missing, of another type, or not well-formed UTF-16.
  std::optional<std::string> read(const std::string& name) const;
  // Writes a REG_SZ, creating the key when needed; false when the value could not be written.
  bool write(const std::string& name, const std::string& value) const;
  // True when the value is gone, also when it was never there.
  bool remove(const std::string& name) const;

 private:
  std::wstring subkey_;
};

}  // namespace velquarin::windows
