/*
 * Computes SHA-256 through bcrypt.dll functions looked up at run time. The table of function
 * pointers is filled once per process and shared by the CngSha256 objects, each of which opens a
 * provider and a hash, takes data in any number of updates and gives its digest once. valid() must
 * be checked before the first update, since update and hexDigest use the table and the handle
 * unchecked. fileSha256 follows that order for a file, block by block.
 */
#include "platform/windows/cng_sha256.hpp"

#include <array>
#include <cstdio>
#include <vector>

#include "platform/windows/system_library.hpp"
#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

struct BcryptFunctions {
  decltype(&::BCryptOpenAlgorithmProvider) BCryptOpenAlgorithmProvider = nullptr;
  decltype(&::BCryptCloseAlgorithmProvider) BCryptCloseAlgorithmProvider = nullptr;
  decltype(&::BCryptCreateHash) BCryptCreateHash = nullptr;
  decltype(&::BCryptHashData) BCryptHashData = nullptr;
  decltype(&::BCryptFinishHash) BCryptFinishHash = nullptr;
  decltype(&::BCryptDestroyHash) BCryptDestroyHash = nullptr;
};

namespace {

// The member's name doubles as the export's name, so a field of BcryptFunctions must be spelled
// exactly as bcrypt.dll exports it.
#define VELQUARIN_RESOLVE(functions, name) resolveFunction(module, #name, (functions).name)

const BcryptFunctions* bcrypt() {
  // Runs once, even with several threads calling; a failed load is remembered as null and not
  // tried again.
  static const BcryptFunctions* const loaded = []() -> const BcryptFunctions* {
    static BcryptFunctions f;
    const HMODULE module = loadSystemLibrary(L"bcrypt.dll");
    // Stops at the first function not found, and a table with gaps is never handed out.
    const bool complete =
        module != nullptr && VELQUARIN_RESOLVE(f, BCryptOpenAlgorithmProvider) &&
        VELQUARIN_RESOLVE(f, BCryptCloseAlgorithmProvider) &&
        VELQUARIN_RESOLVE(f, BCryptCreateHash) && VELQUARIN_RESOLVE(f, BCryptHashData) &&
        VELQUARIN_RESOLVE(f, BCryptFinishHash) && VELQUARIN_RESOLVE(f, BCryptDestroyHash);
    return complete ? &f : nullptr;
  }();
  return loaded;
}

#undef VELQUARIN_RESOLVE

}  // namespace

CngSha256::CngSha256() : f_(bcrypt()) {
  if (f_ == nullptr) return;
  if (!BCRYPT_SUCCESS(
          f_->BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    algorithm_ = nullptr;
    return;
  }
  if (!BCRYPT_SUCCESS(f_->BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0))) {
    // Null makes valid() false and keeps the destructor from destroying a hash that was not
    // created.
    hash_ = nullptr;
  }
}

CngSha256::~CngSha256() {
  // The hash goes before the provider it was created from.
  if (hash_ != nullptr) (void)f_->BCryptDestroyHash(hash_);
  if (algorithm_ != nullptr) (void)f_->BCryptCloseAlgorithmProvider(algorithm_, 0);
}

void CngSha256::update(const void* data, std::size_t size) {
  // CNG's parameter is not const, though it only reads.
  (void)f_->BCryptHashData(hash_, static_cast<PUCHAR>(const_cast<void*>(data)),
                           static_cast<ULONG>(size), 0);
}

std::string CngSha256::hexDigest() {
  constexpr std::size_t kDigestBytes = 32;
  std::array<UCHAR, kDigestBytes> digest{};
  if (!BCRYPT_SUCCESS(f_->BCryptFinishHash(hash_, digest.data(), kDigestBytes, 0))) return {};
  std::string hex;
  for (const UCHAR byte : digest) {
    // Two digits and snprintf's terminating null, which is not appended: byte 10 adds "0a".
    std::array<char, 3> digits{};
    (void)std::snprintf(digits.data(), digits.size(), "%02x", static_cast<unsigned>(byte));
    hex.append(digits.data(), 2);
  }
  return hex;
}

std::optional<std::string> fileSha256(const std::string& path) {
  const std::optional<std::wstring> wide = toWide(path);
  if (!wide) return std::nullopt;
  CngSha256 hash;
  if (!hash.valid()) return std::nullopt;
  // Sharing only reads keeps others from opening the file for writing while it is hashed.
  HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  constexpr DWORD kBlock = 65536;
  std::vector<char> block(kBlock);
  bool readAll = false;
  for (;;) {
    DWORD got = 0;
    if (ReadFile(file, block.data(), kBlock, &got, nullptr) == FALSE) break;
    // A successful read of zero bytes is the end of the file; only this yields a digest, so a read
    // that fails midway never passes off a partial hash.
    if (got == 0) {
      readAll = true;
      break;
    }
    hash.update(block.data(), got);
  }
  CloseHandle(file);
  if (!readAll) return std::nullopt;
  return hash.hexDigest();
}

}  // namespace velquarin::windows
