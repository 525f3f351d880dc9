#include "verdict_log.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velquarin::testing {
namespace {

// Opened once, on the first verdict; the process's exit flushes and closes it.
std::FILE* logFile() {
  static std::FILE* const file = [] {
    const char* path = std::getenv("VELQUARIN_VERDICT_LOG");
    std::FILE* opened = path != nullptr && *path != '\0' ? std::fopen(path, "ab") : nullptr;
    if (path != nullptr && *path != '\0' && opened == nullptr) {
      std::fprintf(stderr, "cannot write the verdict log %s\n", path);
      std::abort();
    }
    return opened;
  }();
  return file;
}

void writeText(std::FILE* file, std::string_view text) {
  const auto length = static_cast<std::uint32_t>(text.size());
  const unsigned char bytes[] = {static_cast<unsigned char>(length & 0xFFU),
                                 static_cast<unsigned char>((length >> 8U) & 0xFFU),
                                 static_cast<unsigned char>((length >> 16U) & 0xFFU),
                                 static_cast<unsigned char>(length >> 24U)};
  std::fwrite(bytes, 1, sizeof bytes, file);
  std::fwrite(text.data(), 1, text.size(), file);
}

}  // namespace

void logVerdict(std::string_view link, const LaunchVerdict& verdict) {
  std::FILE* file = logFile();
  if (file == nullptr) return;
  writeText(file, link);
  writeText(file, verdict.target);
  writeText(file, linkRuleName(verdict.refusedBy));
  std::fputc(verdict.accepted ? 1 : 0, file);
}

}  // namespace velquarin::testing
