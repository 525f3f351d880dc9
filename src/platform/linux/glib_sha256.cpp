/*
 * Hashes bytes or a whole file to SHA-256 by calling GLib, which is opened with dlopen the first
 * time a hash object is made. The four function addresses sit in one process-wide table; a hash
 * object gets its checksum through it and holds null when the table could not be filled. Bytes go
 * in through update(), and the first hexDigest() closes the hash and keeps the text. fileSha256()
 * drives that sequence over a file read in blocks.
 */
#include "platform/linux/glib_sha256.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace velquarin {

namespace {

// GLib's own types and the value of G_CHECKSUM_SHA256, fixed by its stable ABI; its header is not
// needed for four calls.
using ChecksumNew = void* (*)(int type);
using ChecksumUpdate = void (*)(void* checksum, const unsigned char* data, long length);
using ChecksumGetString = const char* (*)(void* checksum);
using ChecksumFree = void (*)(void* checksum);
constexpr int kGChecksumSha256 = 2;

struct GlibChecksum {
  ChecksumNew create = nullptr;
  ChecksumUpdate update = nullptr;
  ChecksumGetString getString = nullptr;
  ChecksumFree free = nullptr;
};

template <typename Function>
bool lookUp(void* library, const char* name, Function& function) {
  // POSIX guarantees that a function's address survives this conversion.
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// Loaded once and kept: GLib cannot be unloaded.
const GlibChecksum* glibChecksum() {
  static const GlibChecksum* const loaded = []() -> const GlibChecksum* {
    void* library = ::dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static GlibChecksum found;
    // All four or none: one missing name makes the whole table count as absent, so no caller meets
    // a null function pointer.
    const bool complete = lookUp(library, "g_checksum_new", found.create) &&
                          lookUp(library, "g_checksum_update", found.update) &&
                          lookUp(library, "g_checksum_get_string", found.getString) &&
                          lookUp(library, "g_checksum_free", found.free);
    return complete ? &found : nullptr;
  }();
  return loaded;
}

}  // namespace

Sha256::Sha256() {
  if (const GlibChecksum* glib = glibChecksum()) checksum_ = glib->create(kGChecksumSha256);
}

Sha256::~Sha256() {
  // A checksum exists only if the table was loaded, so glibChecksum() cannot be null here.
  if (checksum_ != nullptr) glibChecksum()->free(checksum_);
}

void Sha256::update(std::string_view bytes) {
  if (checksum_ == nullptr || !digest_.empty()) return;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): GLib takes guchar
  glibChecksum()->update(checksum_, reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<long>(bytes.size()));
}

std::string Sha256::hexDigest() {
  // GLib closes the checksum when its string is read and owns that string, so the text is copied;
  // once digest_ is filled, update() ignores further bytes.
  if (checksum_ != nullptr && digest_.empty()) {
    const char* text = glibChecksum()->getString(checksum_);
    if (text != nullptr) digest_ = text;
  }
  return digest_;
}

std::optional<std::string> fileSha256(const std::string& path) {
  Sha256 hash;
  if (!hash.valid()) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  constexpr std::size_t kBlock = 65536;
  std::array<char, kBlock> block{};
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    // A read error, such as EISDIR for a folder, which open() accepts read-only, gives no digest
    // rather than one over part of the file.
    if (got < 0) {
      (void)::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    hash.update(std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
  (void)::close(fd);
  return hash.hexDigest();
}

}  // namespace velquarin
