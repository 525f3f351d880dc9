#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace velquarin::windows {

// The launcher's own small log (of refused links, say), a UTF-8 text file: one line per event, the
// local time in front. Kept under a size by dropping its oldest half before a line would pass it.
class LauncherLog {
 public:
  explicit LauncherLog(std::wstring path, std::size_t mostBytes = kDefaultMostBytes)
      : path_(std::move(path)), mostBytes_(mostBytes) {}

  // Adds "<time> <event>", making the log's folder when it is missing; false when the log could
  // not be written, which never matters to a link. A line break in the event is written as a
  // space. Launchers that write at once take turns.
  bool append(std::string_view event) const;

  static constexpr std::size_t kDefaultMostBytes = 64 * 1024;

 private:
  std::wstring path_;
  std::size_t mostBytes_;
};

// "2026-03-01T18:04:05-0300": the local time and its distance from UTC, as the Linux log has it.
std::string localTimeNow();

}  // namespace velquarin::windows
