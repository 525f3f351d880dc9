#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/platform_services.hpp"
#include "platform/windows/cng_sha256.hpp"

// The projector's download on Windows over WinHTTP, hashed with CNG as it arrives, each DLL loaded
// from System32 only when a download is asked for, as the boxes' DLLs are.
namespace velquarin::windows {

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
