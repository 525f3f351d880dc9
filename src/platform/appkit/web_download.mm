#include "platform/appkit/web_download.hpp"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#if __has_include(<CommonCrypto/CommonDigest.h>)
#include <CommonCrypto/CommonDigest.h>
#define VELQUARIN_HAS_COMMON_CRYPTO 1
#endif

#include "platform/appkit/ns_strings.hpp"

namespace velquarin::appkit {

bool openWebPage(const std::string& url) {
  @autoreleasepool {
    NSURL* address = [NSURL URLWithString:toNSString(url)];
    return address != nil && [[NSWorkspace sharedWorkspace] openURL:address] == YES;
  }
}

std::optional<std::string> fileSha256(const std::string& path) {
#ifdef VELQUARIN_HAS_COMMON_CRYPTO
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  CC_SHA256_CTX context;
  (void)CC_SHA256_Init(&context);
  constexpr std::size_t kBlock = 65536;
  std::array<unsigned char, kBlock> block{};
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      (void)::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    (void)CC_SHA256_Update(&context, block.data(), static_cast<CC_LONG>(got));
  }
  (void)::close(fd);
  std::array<unsigned char, CC_SHA256_DIGEST_LENGTH> digest{};
  (void)CC_SHA256_Final(digest.data(), &context);
  std::string hex;
  constexpr std::size_t kDigitsPerByte = 3;  // two and snprintf's NUL
  for (const unsigned char byte : digest) {
    std::array<char, kDigitsPerByte> digits{};
    (void)std::snprintf(digits.data(), digits.size(), "%02x", static_cast<unsigned>(byte));
    hex.append(digits.data(), 2);
  }
  return hex;
#else
  (void)path;
  return std::nullopt;
#endif
}

DownloadResult downloadFile(const DownloadRequest& /*request*/) {
  return {.outcome = DownloadOutcome::downloaderMissing, .detail = {}};
}

}  // namespace velquarin::appkit
