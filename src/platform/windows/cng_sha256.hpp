#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <cstddef>
#include <optional>
#include <string>

// SHA-256 from the system's own cryptography (CNG, BCRYPT_SHA256_ALGORITHM), bcrypt.dll loaded
// from System32 only when a hash is asked for.
namespace velquarin::windows {

struct BcryptFunctions;

class CngSha256 {
 public:
  CngSha256();
  ~CngSha256();
  CngSha256(const CngSha256&) = delete;
  CngSha256& operator=(const CngSha256&) = delete;

  // False when bcrypt.dll or its SHA-256 is missing.
  [[nodiscard]] bool valid() const { return hash_ != nullptr; }
  void update(const void* data, std::size_t size);
  // 64 lower-case hex digits; empty when CNG fails.
  std::string hexDigest();

 private:
  const BcryptFunctions* f_;
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

// The SHA-256 of the file as 64 lower-case hex digits; none when it cannot be read or bcrypt.dll
// is missing.
std::optional<std::string> fileSha256(const std::string& path);

}  // namespace velquarin::windows
