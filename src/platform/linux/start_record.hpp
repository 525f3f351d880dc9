#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace velquarin {

// The last projector a launcher of this user started, in a file beside the interaction lock: a
// digest of its target (the address itself, which may carry a session, is not kept), its process
// id, the process's start as /proc gives it (so that a reused id is not taken for it), and the
// boot clock's time of the start. The file is locked from a claim to the start it records.
class StartRecord {
 public:
  explicit StartRecord(std::string path);
  ~StartRecord();
  StartRecord(const StartRecord&) = delete;
  StartRecord& operator=(const StartRecord&) = delete;

  // False when the record names a process still running for this target that started less than
  // `within` ago. Otherwise true, the lock held (when it could be had within two seconds) until
  // record() or release().
  bool claim(const std::string& target, std::chrono::milliseconds within);
  // Writes the process started after the claim over the record, and lets go of the lock.
  void record(pid_t pid);
  void release();

 private:
  std::string path_;
  int fd_ = -1;
  std::optional<std::uint64_t> claimed_;
};

// The process's start in clock ticks after boot (field 22 of /proc/<pid>/stat); none when it is
// gone or a zombie.
std::optional<std::uint64_t> processStartTicks(pid_t pid);

}  // namespace velquarin
