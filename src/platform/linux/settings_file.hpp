#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velquarin {

// The launcher's settings: one "key=value" per line, values escaped as in freedesktop desktop
// entries (\n, \r, \t, \s and \\ on reading; \n, \r and \\ written). Read afresh on every call.
class SettingsFile {
 public:
  explicit SettingsFile(std::string path);

  // The value of the last line with this key. A missing, unreadable or oversized file, or a value
  // that is not escaped correctly, gives nothing: settings never stop a link.
  std::optional<std::string> stringForKey(std::string_view key) const;

  // Replaces every line with this key by one, at the first one's place (else at the end), and
  // keeps all other lines as they were. The new file is written beside the old one, flushed to
  // disk and renamed over it, so a reader sees the old file or the new one, never a mix. False
  // when it could not be written, or when a file is there that could not be read (it is kept).
  bool setStringForKey(std::string_view key, std::string_view value) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The value as it is written after "key=", and read back; none for a malformed one.
std::string escapeSettingsValue(std::string_view value);
std::optional<std::string> unescapeSettingsValue(std::string_view written);

}  // namespace velquarin
