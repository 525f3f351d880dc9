/*
 * Turns each verdict into one record at the end of a file that stays open until the process exits.
 * logVerdict takes the handle from logFile, which looks up the path on its first call and keeps
 * the result, null included, so setting the variable later has no effect. The fields then go
 * through writeText and write in a fixed order, which a reader has to follow because nothing marks
 * where a record begins.
 */
#include "verdict_log.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velquarin::testing {
namespace {

[[noreturn]] void giveUp(const char* what, const char* path) {
  (void)std::fprintf(stderr, "%s the verdict log %s\n", what, path);
  std::abort();
}

const char* logPath() {
  // A variable that is set but empty counts as unset: both leave logging off.
  const char* path = std::getenv("VELQUARIN_VERDICT_LOG");
  return path != nullptr && *path != '\0' ? path : nullptr;
}

// Opened once, on the first verdict; the process's exit flushes and closes it.
std::FILE* logFile() {
  static std::FILE* const file = [] {
    const char* path = logPath();
    if (path == nullptr) return static_cast<std::FILE*>(nullptr);
    // Append mode keeps the records of earlier test processes.
    std::FILE* opened = std::fopen(path, "ab");
    if (opened == nullptr) giveUp("cannot open", path);
    return opened;
  }();
  return file;
}

// A log with a record missing would hold the other build to fewer answers than it seems to.
void write(std::FILE* file, const void* bytes, std::size_t size) {
  if (size != 0 && std::fwrite(bytes, 1, size, file) != size) giveUp("cannot write", logPath());
}

void writeText(std::FILE* file, std::string_view text) {
  // Shifts fix the byte order whatever the machine's own: a length of 300 becomes 2C 01 00 00.
  const auto length = static_cast<std::uint32_t>(text.size());
  const std::array<unsigned char, 4> bytes = {static_cast<unsigned char>(length & 0xFFU),
                                              static_cast<unsigned char>((length >> 8U) & 0xFFU),
                                              static_cast<unsigned char>((length >> 16U) & 0xFFU),
                                              static_cast<unsigned char>(length >> 24U)};
  write(file, bytes.data(), bytes.size());
  write(file, text.data(), text.size());
}

}  // namespace

void logVerdict(std::string_view link, const LaunchVerdict& verdict) {
  std::FILE* file = logFile();
  if (file == nullptr) return;
  writeText(file, link);
  writeText(file, verdict.target);
  writeText(file, linkRuleName(verdict.refusedBy));
  const unsigned char accepted = verdict.accepted ? 1 : 0;
  write(file, &accepted, 1);
}

}  // namespace velquarin::testing
