#include "platform/linux/settings_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/linux/private_folders.hpp"

namespace velquarin {

namespace {

// A settings file is a few lines; anything larger is not one of ours.
constexpr off_t kMostBytes = 1 << 20;

enum class ReadResult { read, missing, unreadable };

// O_NONBLOCK: a FIFO put in the file's place must not hold the launcher.
ReadResult readWholeFile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ReadResult::missing : ReadResult::unreadable;
  struct stat status {};
  ReadResult result = ReadResult::unreadable;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kMostBytes) {
    text.clear();
    char buffer[8192];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      if (got == 0) {
        result = ReadResult::read;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(got));
      if (text.size() > static_cast<std::size_t>(kMostBytes)) break;
    }
  }
  (void)::close(fd);
  return result;
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The text after "key=" when the line is the key's.
std::optional<std::string_view> valueOfLine(std::string_view line, std::string_view key) {
  if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != '=') {
    return std::nullopt;
  }
  line.remove_prefix(key.size() + 1);
  // A file saved with CRLF line ends; a written value never holds a bare CR.
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

bool syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  (void)::close(fd);
  return synced;
}

// Written whole under a temporary name beside the file, then renamed over it.
bool replaceFile(const std::string& path, std::string_view contents) {
  const std::string folder = parentFolder(path);
  if (!makePrivateFolders(folder)) return false;
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  const bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    (void)::unlink(temporary.c_str());
    return false;
  }
  // The rename itself is durable only once the folder is.
  (void)syncFolder(folder);
  return true;
}

}  // namespace

std::string escapeSettingsValue(std::string_view value) {
  std::string written;
  written.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '\\':
        written += "\\\\";
        break;
      case '\n':
        written += "\\n";
        break;
      case '\r':
        written += "\\r";
        break;
      default:
        written += c;
    }
  }
  return written;
}

std::optional<std::string> unescapeSettingsValue(std::string_view written) {
  std::string value;
  value.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '\\') {
      value += written[i];
      continue;
    }
    if (++i == written.size()) return std::nullopt;
    switch (written[i]) {
      case '\\':
        value += '\\';
        break;
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case 's':
        value += ' ';
        break;
      default:
        return std::nullopt;
    }
  }
  return value;
}

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

std::optional<std::string> SettingsFile::stringForKey(std::string_view key) const {
  std::string text;
  if (path_.empty() || readWholeFile(path_, text) != ReadResult::read) return std::nullopt;
  std::optional<std::string_view> last;
  for (const std::string_view line : linesOf(text)) {
    if (const std::optional<std::string_view> value = valueOfLine(line, key)) last = value;
  }
  if (!last) return std::nullopt;
  return unescapeSettingsValue(*last);
}

bool SettingsFile::setStringForKey(std::string_view key, std::string_view value) const {
  if (path_.empty() || key.empty()) return false;
  std::string old;
  if (readWholeFile(path_, old) == ReadResult::unreadable) return false;
  std::string contents;
  bool placed = false;
  const std::string line = std::string(key) + '=' + escapeSettingsValue(value) + '\n';
  for (const std::string_view oldLine : linesOf(old)) {
    if (valueOfLine(oldLine, key)) {
      if (!placed) contents += line;
      placed = true;
      continue;
    }
    contents.append(oldLine).append("\n");
  }
  if (!placed) contents += line;
  return replaceFile(path_, contents);
}

}  // namespace velquarin
