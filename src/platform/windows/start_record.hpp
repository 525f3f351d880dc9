#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace velquarin::windows {

// The last projector a launcher of this user started, in a file under the local application
// data: a digest of its target (the address itself, which may carry a session, is not kept), its
// process id and its creation time (so that a reused id is not taken for it). A named mutex of
// the session is held from a claim to the start it records.
class StartRecord {
 public:
  explicit StartRecord(std::wstring path);
  ~StartRecord();
  StartRecord(const StartRecord&) = delete;
  StartRecord& operator=(const StartRecord&) = delete;

  // False when the record names a process still running for this target that was created less
  // than `within` ago. Otherwise true, the mutex held (when it could be had within two seconds)
  // until record() or release().
  bool claim(const std::string& target, std::chrono::milliseconds within);
  // Writes the process started after the claim over the record, and lets go of the mutex.
  void record(void* process);
  void release();

 private:
  std::wstring path_;
  void* mutex_ = nullptr;
  bool held_ = false;
  std::optional<std::uint64_t> claimed_;
};

}  // namespace velquarin::windows
