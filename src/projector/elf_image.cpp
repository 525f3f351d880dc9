/*
 * Reads an ELF file's word size, byte order, type, machine and interpreter path from its first
 * bytes. readElfImage checks the identification bytes, then builds a Fields with the byte order
 * found there, and the later numeric fields are read through it. A bad or short header gives no
 * image at all, while an interpreter that is absent or out of reach only leaves that member
 * without a value.
 */
#include "projector/elf_image.hpp"

#include <cstddef>

namespace velquarin {

namespace {

constexpr std::uint16_t kTypeExecutable = 2;
constexpr std::uint16_t kTypeShared = 3;  // position-independent programs too
constexpr std::uint32_t kProgramInterpreter = 3;
// Far more than any real program; a header claiming more is not read further.
constexpr std::uint16_t kMostProgramHeaders = 256;

// Little- or big-endian fields read from the bytes, each checked to lie within them.
class Fields {
 public:
  Fields(std::string_view bytes, bool littleEndian) : bytes_(bytes), little_(littleEndian) {}

  std::optional<std::uint64_t> read(std::uint64_t offset, std::size_t width) const {
    // Comparing width with what remains avoids offset + width, which could wrap for a huge offset
    // taken from the file.
    if (offset > bytes_.size() || width > bytes_.size() - offset) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      // The most significant byte is taken first in either order: the little-endian bytes 3E 00
      // are read from the last one back, giving 0x003E.
      const std::size_t at = static_cast<std::size_t>(offset) + (little_ ? width - 1 - i : i);
      value = (value << 8U) | static_cast<unsigned char>(bytes_[at]);
    }
    return value;
  }

 private:
  std::string_view bytes_;
  bool little_;
};

// Walks the program header table to the first interpreter entry and returns the path it points at.
// The table up to that entry and the path itself must lie within the bytes given, or there is no
// result.
std::optional<std::string> interpreterOf(const Fields& fields, std::string_view start,
                                         bool is64Bit) {
  // The 32- and 64-bit layouts of the header and of a program header entry.
  const std::optional<std::uint64_t> tableOffset = fields.read(is64Bit ? 32 : 28, is64Bit ? 8 : 4);
  const std::optional<std::uint64_t> entrySize = fields.read(is64Bit ? 54 : 42, 2);
  const std::optional<std::uint64_t> entryCount = fields.read(is64Bit ? 56 : 44, 2);
  // With an entry size of zero every round would read the same entry.
  if (!tableOffset || !entrySize || !entryCount || *entrySize == 0) return std::nullopt;
  const std::uint64_t count = *entryCount < kMostProgramHeaders ? *entryCount : kMostProgramHeaders;
  for (std::uint64_t i = 0; i < count; ++i) {
    // With a table at 64 and entries of 56 bytes, entry 2 begins at 64 + 2 * 56 = 176. The size
    // comes from the header, and a sum that wraps is still checked by read().
    const std::uint64_t entry = *tableOffset + i * *entrySize;
    const std::optional<std::uint64_t> type = fields.read(entry, 4);
    if (!type) return std::nullopt;
    if (*type != kProgramInterpreter) continue;
    // The 64-bit entry has its flags right after the type, so the offset is at 8 there and at 4 in
    // the 32-bit one.
    const std::optional<std::uint64_t> offset =
        fields.read(entry + (is64Bit ? 8 : 4), is64Bit ? 8 : 4);
    const std::optional<std::uint64_t> size =
        fields.read(entry + (is64Bit ? 32 : 16), is64Bit ? 8 : 4);
    if (!offset || !size || *offset > start.size() || *size > start.size() - *offset) {
      return std::nullopt;
    }
    std::string_view name =
        start.substr(static_cast<std::size_t>(*offset), static_cast<std::size_t>(*size));
    // The stored path normally ends in a NUL, which must not become part of the string; without
    // one the whole segment is taken.
    if (const std::size_t end = name.find('\0'); end != std::string_view::npos) {
      name = name.substr(0, end);
    }
    return std::string(name);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ElfImage> readElfImage(std::string_view start) {
  constexpr std::size_t kIdentBytes = 16;
  // The length is checked before bytes 4 and 5 are indexed below. The literal is in two pieces
  // because E is a hex digit and would otherwise be read into the escape.
  if (start.size() < kIdentBytes || !start.starts_with("\x7f"
                                                       "ELF")) {
    return std::nullopt;
  }
  const auto elfClass = static_cast<unsigned char>(start[4]);
  const auto byteOrder = static_cast<unsigned char>(start[5]);
  if ((elfClass != 1 && elfClass != 2) || (byteOrder != 1 && byteOrder != 2)) return std::nullopt;
  ElfImage image;
  image.is64Bit = elfClass == 2;
  image.isLittleEndian = byteOrder == 1;
  const Fields fields(start, image.isLittleEndian);
  const std::optional<std::uint64_t> type = fields.read(16, 2);
  const std::optional<std::uint64_t> machine = fields.read(18, 2);
  if (!type || !machine) return std::nullopt;
  // Both were read two bytes wide, so the casts lose nothing.
  image.type = static_cast<std::uint16_t>(*type);
  image.machine = static_cast<std::uint16_t>(*machine);
  image.interpreter = interpreterOf(fields, start, image.is64Bit);
  return image;
}

// Ordinary shared libraries carry the shared type as well, so true does not prove that the file is
// a program.
bool isStartableElfType(const ElfImage& image) {
  return image.type == kTypeExecutable || image.type == kTypeShared;
}

// The views are of string literals and stay valid; a machine not listed gives an empty one, which
// the caller has to handle.
std::string_view elfMachineName(std::uint16_t machine) {
  switch (machine) {
    case kElfMachineX86:
      return "x86 de 32 bits";
    case kElfMachineX86_64:
      return "x86 de 64 bits";
    case 40:
      return "ARM de 32 bits";
    case 183:
      return "ARM de 64 bits";
    case 8:
      return "MIPS";
    case 20:
    case 21:
      return "PowerPC";
    case 22:
      return "IBM Z";
    case 243:
      return "RISC-V";
    case 258:
      return "LoongArch";
    default:
      return {};
  }
}

}  // namespace velquarin
