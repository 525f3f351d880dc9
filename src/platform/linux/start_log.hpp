#pragma once

#include <cstddef>
#include <string>

namespace velquarin {

// Where a started projector's standard output and error go: a new file for every start, renamed
// over the previous start's log before the projector runs, so that the log always holds one whole
// start. When no log can be made there (no home, a full disk, a folder that cannot be written) the
// projector writes into a file in memory instead (its first 256 KiB), so that its last words still
// reach the user.
class StartLog {
 public:
  explicit StartLog(const std::string& path);
  ~StartLog();
  StartLog(const StartLog&) = delete;
  StartLog& operator=(const StartLog&) = delete;

  // Open for writing; -1 when not even /dev/null could be opened.
  int descriptor() const { return fd_; }
  // Whether the output is kept in the file at the path.
  bool isKept() const { return kept_; }

  // At most the last `most` bytes written so far.
  std::string tail(std::size_t most) const;

 private:
  int fd_ = -1;
  bool kept_ = false;
  bool inMemory_ = false;
};

}  // namespace velquarin
