#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/platform_services.hpp"

// The projector's download on Windows: WinHTTP and CNG's SHA-256, each DLL loaded from System32
// only when a download or a hash is asked for, as the boxes' DLLs are.
namespace velquarin::windows {

// The SHA-256 of the file (BCryptHash, BCRYPT_SHA256_ALGORITHM) as 64 lower-case hex digits; none
// when it cannot be read or bcrypt.dll is missing.
std::optional<std::string> fileSha256(const std::string& path);

// What a download has done so far; read by the progress window on the UI thread.
struct DownloadState {
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> total{0};  // 0 while unknown
  std::atomic<bool> finished{false};
};

// One download at a time over WinHTTP, with the user's proxy settings (the automatic proxy where
// Windows has it), TLS 1.2 or later, redirects followed by hand and only to https (at most 5).
class WinHttpDownload {
 public:
  // Blocks until the download ends; any thread. Sets state.finished on every way out.
  DownloadResult run(const DownloadRequest& request, DownloadState& state);
  // From another thread: ends a blocked run at once, its partial file removed.
  void cancel();

 private:
  bool cancelled() const { return cancelled_.load(); }
  void adopt(void* request);
  void release();

  std::atomic<bool> cancelled_{false};
  std::mutex handleLock_;
  void* request_ = nullptr;  // the request under way, closed by cancel()
};

}  // namespace velquarin::windows
