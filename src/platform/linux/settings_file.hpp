#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_services.hpp"

namespace velquarin {

// The launcher's settings: one "key=value" per line, values escaped as in freedesktop desktop
// entries (\n, \r, \t, \s and \\ on reading; \n, \r and \\ written). Read afresh on every call.
class SettingsFile {
 public:
  explicit SettingsFile(std::string path);

  // The value of the last line with this key, the file read as a stream up to kMostReadBytes;
  // what lies past that counts as unread, and a line it cuts as well. A missing or unreadable
  // file, or a value that is not escaped correctly or holds a NUL, gives nothing: settings never
  // stop a link.
  std::optional<std::string> stringForKey(std::string_view key) const;

  // Replaces every line with this key by one, at the first one's place (else at the end), and
  // keeps all other lines as they were. The new file is written beside the file, flushed to disk
  // and renamed over it, so a reader sees the old file or the new one, never a mix; a symbolic
  // link is written through, beside its target, whose mode (and owner, where the user may set it)
  // the new file keeps. Nothing changes when a file is there that could
  // not be read, or one too large to hold in memory (kMostRewriteBytes): its lines are kept.
  SettingsWrite setStringForKey(std::string_view value, std::string_view key) const;

  // Removes every line with this key the same way; saved when there is none.
  SettingsWrite removeKey(std::string_view key) const;

  const std::string& path() const { return path_; }

 private:
  SettingsWrite rewrite(std::string_view key, std::optional<std::string_view> value) const;

  std::string path_;
};

// What a rewrite holds in memory at most: far more than a settings file of a few lines.
inline constexpr std::size_t kMostRewriteBytes = std::size_t{1} << 20;
// What a read looks at, at most: far past any real settings file, and a huge (or sparse) file in
// its place cannot hold up a launch.
inline constexpr std::size_t kMostReadBytes = std::size_t{16} << 20;

// The value as it is written after "key=", and read back; none for a malformed one.
std::string escapeSettingsValue(std::string_view value);
std::optional<std::string> unescapeSettingsValue(std::string_view written);

}  // namespace velquarin
