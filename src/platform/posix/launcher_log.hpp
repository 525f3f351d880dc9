#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velquarin {

// The launcher's own small log (of refused links, say): one line per event, the local time in
// front. Kept under a size by dropping its oldest half before a line would pass it: a new file
// renamed over the old one. A log that is a hard link as well (a web page's refused links must not
// cut another file of the user's) is never written: a new log takes its name.
class LauncherLog {
 public:
  explicit LauncherLog(std::string path, std::size_t mostBytes = kDefaultMostBytes);

  // Adds "<time> <event>"; false when the log could not be written, which never matters to a
  // link. A line feed in the event is written as a space.
  bool append(std::string_view event) const;

  const std::string& path() const { return path_; }

  static constexpr std::size_t kDefaultMostBytes = std::size_t{64} * 1024;

 private:
  std::string path_;
  std::size_t mostBytes_;
};

}  // namespace velquarin
