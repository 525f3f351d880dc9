#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velquarin {

// SHA-256 from GLib's GChecksum, loaded (libglib-2.0.so.0, there wherever the user-interface
// module runs) only when something is hashed: no digest is written here.
class Sha256 {
 public:
  // Unusable (valid() false) when GLib cannot be loaded.
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  bool valid() const { return checksum_ != nullptr; }
  void update(std::string_view bytes);
  // 64 lower-case hex digits; the hash takes no more bytes after it.
  std::string hexDigest();

 private:
  void* checksum_ = nullptr;
  std::string digest_;
};

// The SHA-256 of the file's contents; none when it cannot be read or GLib is missing.
std::optional<std::string> fileSha256(const std::string& path);

}  // namespace velquarin
