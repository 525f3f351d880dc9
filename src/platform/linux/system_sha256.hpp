#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velquarin {

// SHA-256 from the system's own cryptography, loaded only when something is hashed, no digest
// written here: libcrypto's (libcrypto.so.3 or .1.1, already mapped where libcurl is the OpenSSL
// one, and about three times as fast), else GLib's GChecksum (libglib-2.0.so.0, there wherever the
// user-interface module runs).
class Sha256 {
 public:
  enum class Library { fastest, glib };
  // Unusable (valid() false) when neither library can be loaded; `glib` is for the tests.
  explicit Sha256(Library library = Library::fastest);
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  bool valid() const { return state_ != nullptr; }
  void update(std::string_view bytes);
  // 64 lower-case hex digits; the hash takes no more bytes after it.
  std::string hexDigest();

  // A library's calls, once loaded.
  struct Functions;

 private:
  const Functions* f_ = nullptr;
  void* state_ = nullptr;
  std::string digest_;
};

// The SHA-256 of the file's contents; none when it cannot be read or no library has one.
std::optional<std::string> fileSha256(const std::string& path);

}  // namespace velquarin
