#include "platform/linux/settings_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/posix/descriptor.hpp"
#include "platform/posix/file_writes.hpp"
#include "platform/posix/private_folders.hpp"
#include "platform/text_lines.hpp"

namespace velquarin {

namespace {

// readPart: the file holds more than was read, and its rest counts as unread.
enum class ReadResult { read, readPart, missing, unreadable, tooLarge };

// O_NONBLOCK: a FIFO put in the file's place must not hold the launcher.
int openForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

using posix::Descriptor;

// Hands every line of a regular file to `onLine`, without its "\n", up to `most` bytes: a line
// that the bound cuts is not handed over, nor anything after it. A line longer than
// kMostRewriteBytes is handed over cut to its start, marked as cut, so that no line of a large file
// costs more memory than that.
ReadResult readLines(const std::string& path, std::size_t most,
                     const std::function<void(std::string_view line, bool cut)>& onLine) {
  const Descriptor fd(openForReading(path));
  if (fd.get() < 0) return errno == ENOENT ? ReadResult::missing : ReadResult::unreadable;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return ReadResult::unreadable;
  std::string line;
  bool cut = false;
  std::array<char, 65536> buffer{};
  for (std::size_t total = 0;;) {
    if (total == most) {
      char past = 0;
      if (::read(fd.get(), &past, 1) != 0) return ReadResult::readPart;
      break;
    }
    const ssize_t got = ::read(fd.get(), buffer.data(), std::min(buffer.size(), most - total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReadResult::unreadable;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      const std::size_t end = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, end);
      if (line.size() + piece.size() > kMostRewriteBytes) {
        line.append(piece.substr(0, kMostRewriteBytes - line.size()));
        cut = true;
      } else {
        line.append(piece);
      }
      if (end == std::string_view::npos) break;
      onLine(line, cut);
      line.clear();
      cut = false;
      chunk.remove_prefix(end + 1);
    }
  }
  if (!line.empty()) onLine(line, cut);
  return ReadResult::read;
}

// The whole file, for a rewrite; too large past kMostRewriteBytes.
ReadResult readWholeFile(const std::string& path, std::string& text) {
  text.clear();
  bool tooLarge = false;
  const ReadResult result =
      readLines(path, kMostRewriteBytes, [&](std::string_view line, bool cut) {
        if (cut || text.size() + line.size() + 1 > kMostRewriteBytes) tooLarge = true;
        if (!tooLarge) text.append(line).append("\n");
      });
  if (result == ReadResult::readPart) return ReadResult::tooLarge;
  return result == ReadResult::read && tooLarge ? ReadResult::tooLarge : result;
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

SettingsWrite failure(SettingsWrite::Result result, std::string place) {
  return {.result = result, .place = std::move(place)};
}

// What a failed call that writes into `folder` (a file `file` there) means.
SettingsWrite writeFailure(int error, const std::string& folder, const std::string& file) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return failure(SettingsWrite::Result::folderNotWritable, folder);
    case ENOSPC:
    case EDQUOT:
      return failure(SettingsWrite::Result::diskFull, file);
    default:
      return failure(SettingsWrite::Result::failed, file);
  }
}

// The file a write goes to: the path itself, or the file a symbolic link there leads to (as
// editors and sed --follow-symlinks write through a dotfile manager's links).
struct WriteTarget {
  std::optional<SettingsWrite> problem;
  std::string file;
  bool throughLink = false;
  // The linked file's mode and owner, which its replacement keeps.
  std::optional<struct stat> linked;
};

WriteTarget writeTarget(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return {.problem = {}, .file = path, .throughLink = false, .linked = {}};
    }
    return {.problem = failure(SettingsWrite::Result::failed, path),
            .file = {},
            .throughLink = false,
            .linked = {}};
  }
  std::string file = path;
  bool throughLink = false;
  if (S_ISLNK(link.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
      return {.problem = failure(errno == ENOENT ? SettingsWrite::Result::danglingLink
                                                 : SettingsWrite::Result::failed,
                                 path),
              .file = {},
              .throughLink = false,
              .linked = {}};
    }
    file = resolved.get();
    throughLink = true;
  }
  struct stat target {};
  const bool exists = ::stat(file.c_str(), &target) == 0;
  if (exists && !S_ISREG(target.st_mode)) {
    return {.problem = failure(SettingsWrite::Result::notAFile, file),
            .file = {},
            .throughLink = false,
            .linked = {}};
  }
  std::optional<struct stat> linked;
  if (throughLink && exists) linked = target;
  return {.problem = {}, .file = std::move(file), .throughLink = throughLink, .linked = linked};
}

// What an editor's safe save keeps of the file it replaces: its mode, and its group and owner
// where this user may give them (a group of the user's; any owner as root). Failing that, the new
// file stays the user's own.
void keepModeAndOwner(int fd, const struct stat& old) {
  (void)::fchmod(fd, old.st_mode & 0777);
  if (old.st_gid != ::getegid()) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  if (old.st_uid != ::geteuid()) (void)::fchown(fd, old.st_uid, static_cast<gid_t>(-1));
}

// Written whole under a temporary name beside the file, then renamed over it; with the mode and
// owner of `keep` when there is one.
SettingsWrite replaceFile(const std::string& path, std::string_view contents, bool folderExists,
                          const std::optional<struct stat>& keep) {
  const std::string folder = parentFolder(path);
  if (!folderExists && !makePrivateFolders(folder)) {
    return failure(SettingsWrite::Result::folderNotWritable, folder);
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return writeFailure(errno, folder, path);
  if (keep) keepModeAndOwner(fd, *keep);
  int error = 0;
  if (!posix::writeAll(fd, contents) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    (void)::unlink(temporary.c_str());
    return writeFailure(error, folder, path);
  }
  // The rename itself is durable only once the folder is.
  (void)posix::syncFolder(folder);
  return {};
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
    // A path cut at a NUL would name another file.
    if (written[i] == '\0') return std::nullopt;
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
  if (path_.empty()) return std::nullopt;
  // The last line of the key counts; one cut for its length is malformed.
  std::optional<std::optional<std::string>> last;
  const ReadResult result = readLines(path_, kMostReadBytes, [&](std::string_view line, bool cut) {
    if (const std::optional<std::string_view> value = valueOfLine(line, key)) {
      last.emplace(cut ? std::nullopt : unescapeSettingsValue(*value));
    }
  });
  if ((result != ReadResult::read && result != ReadResult::readPart) || !last) return std::nullopt;
  return *last;
}

SettingsWrite SettingsFile::setStringForKey(std::string_view value, std::string_view key) const {
  return rewrite(key, value);
}

SettingsWrite SettingsFile::removeKey(std::string_view key) const { return rewrite(key, {}); }

SettingsWrite SettingsFile::rewrite(std::string_view key,
                                    std::optional<std::string_view> value) const {
  if (path_.empty()) return failure(SettingsWrite::Result::noPlace, {});
  if (key.empty()) return failure(SettingsWrite::Result::failed, path_);
  const WriteTarget target = writeTarget(path_);
  if (target.problem) return *target.problem;
  std::string old;
  switch (readWholeFile(target.file, old)) {
    case ReadResult::read:
    case ReadResult::missing:
      break;
    case ReadResult::unreadable:
      return failure(SettingsWrite::Result::unreadable, target.file);
    case ReadResult::readPart:  // readWholeFile calls that too large
    case ReadResult::tooLarge:
      return failure(SettingsWrite::Result::tooLargeToRewrite, target.file);
  }
  std::string contents;
  bool found = false;
  const std::string line =
      value ? std::string(key) + '=' + escapeSettingsValue(*value) + '\n' : std::string();
  for (const std::string_view oldLine : linesOf(old)) {
    if (valueOfLine(oldLine, key)) {
      if (!found) contents += line;
      found = true;
      continue;
    }
    contents.append(oldLine).append("\n");
  }
  if (!value && !found) return {};
  if (!found) contents += line;
  return replaceFile(target.file, contents, target.throughLink, target.linked);
}

}  // namespace velquarin
