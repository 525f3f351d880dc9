#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform_services.hpp"

namespace velquarin {

// What a download has done so far, for the progress window.
struct DownloadProgress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;  // 0 while unknown
};

// How long a download may wait; the product's are the defaults, tests shorten them.
struct DownloadLimits {
  std::chrono::seconds connect{15};
  // Fewer than lowSpeedBytes a second for this long ends it as too slow.
  std::chrono::seconds stall{30};
  long lowSpeedBytes = 1024;
};

// Downloads with libcurl, loaded (by its soname, the first of `libraries` found) only when a
// download starts, as libarchive is: https only (and a loopback http address, which only a test
// build names), the system's certificates, the proxy from the environment as libcurl reads it.
// One download at a time, moved on in steps on the thread that shows the window, so that the
// launcher starts no thread of its own.
class CurlDownloader {
 public:
  explicit CurlDownloader(std::vector<std::string> libraries = {"libcurl.so.4",
                                                                "libcurl-gnutls.so.4"});
  ~CurlDownloader();
  CurlDownloader(const CurlDownloader&) = delete;
  CurlDownloader& operator=(const CurlDownloader&) = delete;

  // Begins a download (see PlatformServices::downloadFile); false when it has ended already.
  bool start(const DownloadRequest& request, const DownloadLimits& limits = {});
  // Moves it on, waiting at most `wait` for the network; false once it has ended.
  bool step(std::chrono::milliseconds wait);
  DownloadProgress progress() const;
  // Stops it where it is, the partial file removed.
  void cancel();
  // How it ended; the file is at its destination only when downloaded.
  DownloadResult finish();

  // start, step to its end, finish: without a window.
  DownloadResult download(const DownloadRequest& request, const DownloadLimits& limits = {});

  // The library's calls, once loaded.
  struct Functions;
  struct Session;

 private:
  const Functions* functions();

  std::vector<std::string> libraries_;
  bool loaded_ = false;
  std::unique_ptr<Functions> functions_;
  std::unique_ptr<Session> session_;
  DownloadResult ended_;
};

// The package that brings libcurl, as this system's package manager names it.
inline constexpr const char* kCurlPackage = "libcurl4";

}  // namespace velquarin
