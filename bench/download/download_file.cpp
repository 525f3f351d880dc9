// The launcher's download and check, alone, for measure_download.py: the Linux platform's own
// CurlDownloader (libcurl loaded, the SHA-256 taken while the bytes arrive, the file renamed into
// place once it matched).
//   download-file URL SHA256 DESTINATION
// Exit status 0 when the file is in place, 1 otherwise (the outcome on standard error).
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/linux/curl_download.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    (void)std::fprintf(stderr, "usage: download-file URL SHA256 DESTINATION\n");
    return 2;
  }
  constexpr std::uint64_t kMostBytes = std::uint64_t{256} << 20;  // the launcher's limit
  velquarin::CurlDownloader downloader;
  const velquarin::DownloadResult result = downloader.download({.url = argv[1],
                                                                .sha256 = argv[2],
                                                                .destination = argv[3],
                                                                .mostBytes = kMostBytes,
                                                                .windowTitle = {},
                                                                .cancelButton = {},
                                                                .progressText = {}});
  if (result.outcome == velquarin::DownloadOutcome::downloaded) return 0;
  (void)std::fprintf(stderr, "download-file: outcome %d %s\n", static_cast<int>(result.outcome),
                     result.detail.c_str());
  return 1;
}
