#include "platform/linux/system_sha256.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace velquarin {

// One library's hash, behind the same four calls.
struct Sha256::Functions {
  void* (*create)(const Functions& f) = nullptr;
  void (*update)(const Functions& f, void* state, std::string_view bytes) = nullptr;
  std::string (*finish)(const Functions& f, void* state) = nullptr;
  void (*destroy)(const Functions& f, void* state) = nullptr;
  // The library's own calls, by their C types; no header is needed for so few.
  void* (*newContext)() = nullptr;                   // EVP_MD_CTX_new / g_checksum_new
  const void* (*sha256)() = nullptr;                 // EVP_sha256
  int (*init)(void*, const void*, void*) = nullptr;  // EVP_DigestInit_ex
  int (*digestUpdate)(void*, const void*, std::size_t) = nullptr;  // EVP_DigestUpdate
  int (*final)(void*, unsigned char*, unsigned*) = nullptr;        // EVP_DigestFinal_ex
  void (*freeContext)(void*) = nullptr;  // EVP_MD_CTX_free / g_checksum_free
  void* (*checksumNew)(int) = nullptr;   // g_checksum_new
  void (*checksumUpdate)(void*, const unsigned char*, long) = nullptr;
  const char* (*checksumString)(void*) = nullptr;
};

namespace {

constexpr int kGChecksumSha256 = 2;  // G_CHECKSUM_SHA256, fixed by GLib's stable ABI
constexpr std::size_t kDigestBytes = 32;

template <typename Function>
bool lookUp(void* library, const char* name, Function& function) {
  // POSIX guarantees that a function's address survives this conversion.
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

std::string hex(const unsigned char* digest) {
  std::string text;
  for (std::size_t i = 0; i < kDigestBytes; ++i) {
    std::array<char, 3> digits{};
    (void)std::snprintf(digits.data(), digits.size(), "%02x", static_cast<unsigned>(digest[i]));
    text.append(digits.data(), 2);
  }
  return text;
}

using Functions = Sha256::Functions;

void* cryptoCreate(const Functions& f) {
  void* context = f.newContext();
  if (context != nullptr && f.init(context, f.sha256(), nullptr) != 1) {
    f.freeContext(context);
    return nullptr;
  }
  return context;
}

void cryptoUpdate(const Functions& f, void* state, std::string_view bytes) {
  (void)f.digestUpdate(state, bytes.data(), bytes.size());
}

std::string cryptoFinish(const Functions& f, void* state) {
  std::array<unsigned char, kDigestBytes> digest{};
  unsigned length = 0;
  if (f.final(state, digest.data(), &length) != 1 || length != kDigestBytes) return {};
  return hex(digest.data());
}

void* glibCreate(const Functions& f) { return f.checksumNew(kGChecksumSha256); }

void glibUpdate(const Functions& f, void* state, std::string_view bytes) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): GLib takes guchar
  f.checksumUpdate(state, reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<long>(bytes.size()));
}

std::string glibFinish(const Functions& f, void* state) {
  const char* text = f.checksumString(state);
  return text != nullptr ? std::string(text) : std::string();
}

void destroy(const Functions& f, void* state) { f.freeContext(state); }

// Loaded once each and kept: neither library can be unloaded safely.
const Functions* libcrypto() {
  static const Functions* const loaded = []() -> const Functions* {
    static Functions f{.create = &cryptoCreate,
                       .update = &cryptoUpdate,
                       .finish = &cryptoFinish,
                       .destroy = &destroy};
    for (const char* name : {"libcrypto.so.3", "libcrypto.so.1.1"}) {
      void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (library != nullptr && lookUp(library, "EVP_MD_CTX_new", f.newContext) &&
          lookUp(library, "EVP_sha256", f.sha256) && lookUp(library, "EVP_DigestInit_ex", f.init) &&
          lookUp(library, "EVP_DigestUpdate", f.digestUpdate) &&
          lookUp(library, "EVP_DigestFinal_ex", f.final) &&
          lookUp(library, "EVP_MD_CTX_free", f.freeContext)) {
        return &f;
      }
    }
    return nullptr;
  }();
  return loaded;
}

const Functions* glib() {
  static const Functions* const loaded = []() -> const Functions* {
    static Functions f{
        .create = &glibCreate, .update = &glibUpdate, .finish = &glibFinish, .destroy = &destroy};
    void* library = ::dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    const bool complete = library != nullptr && lookUp(library, "g_checksum_new", f.checksumNew) &&
                          lookUp(library, "g_checksum_update", f.checksumUpdate) &&
                          lookUp(library, "g_checksum_get_string", f.checksumString) &&
                          lookUp(library, "g_checksum_free", f.freeContext);
    return complete ? &f : nullptr;
  }();
  return loaded;
}

}  // namespace

Sha256::Sha256(Library library) {
  f_ = library == Library::fastest ? libcrypto() : nullptr;
  if (f_ == nullptr) f_ = glib();
  if (f_ != nullptr) state_ = f_->create(*f_);
}

Sha256::~Sha256() {
  if (state_ != nullptr) f_->destroy(*f_, state_);
}

void Sha256::update(std::string_view bytes) {
  if (state_ == nullptr || !digest_.empty()) return;
  f_->update(*f_, state_, bytes);
}

std::string Sha256::hexDigest() {
  if (state_ != nullptr && digest_.empty()) digest_ = f_->finish(*f_, state_);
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
