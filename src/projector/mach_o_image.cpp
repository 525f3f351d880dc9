#include "projector/mach_o_image.hpp"

#include <cstddef>

namespace velquarin {

namespace {

constexpr std::uint32_t kThinMagic = 0xfeedface;
constexpr std::uint32_t kThinMagic64 = 0xfeedfacf;
constexpr std::uint32_t kFatMagic = 0xcafebabe;
constexpr std::uint32_t kFatMagic64 = 0xcafebabf;
constexpr std::size_t kFatHeaderBytes = 8;
constexpr std::size_t kFatArchBytes = 20;
constexpr std::size_t kFatArch64Bytes = 32;
// Real universal images hold a handful of slices; a Java class file has its major version (45 and
// up) where the count would be.
constexpr std::uint32_t kMostFatSlices = 16;

std::optional<std::uint32_t> word(std::string_view bytes, std::size_t offset, bool bigEndian) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t at = bigEndian ? offset + i : offset + 3 - i;
    value = (value << 8U) | static_cast<unsigned char>(bytes[at]);
  }
  return value;
}

std::optional<MachOImage> readFat(std::string_view start, bool is64) {
  const std::optional<std::uint32_t> count = word(start, 4, true);
  if (!count || *count == 0 || *count > kMostFatSlices) return std::nullopt;
  const std::size_t entryBytes = is64 ? kFatArch64Bytes : kFatArchBytes;
  MachOImage image{.fat = true, .cpuTypes = {}};
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::optional<std::uint32_t> cpu = word(start, kFatHeaderBytes + i * entryBytes, true);
    if (!cpu || start.size() < kFatHeaderBytes + (i + 1) * entryBytes) return std::nullopt;
    image.cpuTypes.push_back(*cpu);
  }
  return image;
}

}  // namespace

std::optional<MachOImage> readMachOImage(std::string_view start) {
  const std::optional<std::uint32_t> big = word(start, 0, true);
  if (!big) return std::nullopt;
  if (*big == kFatMagic || *big == kFatMagic64) return readFat(start, *big == kFatMagic64);
  // A thin header is in its processor's own byte order: little-endian for Intel and ARM,
  // big-endian for PowerPC.
  for (const bool bigEndian : {false, true}) {
    const std::uint32_t magic = *word(start, 0, bigEndian);  // there are four bytes, as above
    if (magic != kThinMagic && magic != kThinMagic64) continue;
    // The whole mach_header: magic, cputype, cpusubtype, filetype, ncmds, sizeofcmds, flags.
    constexpr std::size_t kHeaderBytes = 28;
    const std::optional<std::uint32_t> cpu = word(start, 4, bigEndian);
    if (!cpu || start.size() < kHeaderBytes) return std::nullopt;
    return MachOImage{.fat = false, .cpuTypes = {*cpu}};
  }
  return std::nullopt;
}

}  // namespace velquarin
