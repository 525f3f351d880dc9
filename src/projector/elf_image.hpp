#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquarin {

// The fields of an ELF header that say which machines can run it.
struct ElfImage {
  bool is64Bit = false;
  bool isLittleEndian = true;
  std::uint16_t type = 0;  // ET_EXEC, ET_DYN, ...
  std::uint16_t machine = 0;
  // The program interpreter (PT_INTERP) it names, when its program headers lie within the bytes
  // read; none for a static program or one whose headers lie further on.
  std::optional<std::string> interpreter;
};

inline constexpr std::uint16_t kElfMachineX86 = 3;
inline constexpr std::uint16_t kElfMachineX86_64 = 62;

// The header of an ELF file from its first bytes; none when they are not a whole, sane one.
std::optional<ElfImage> readElfImage(std::string_view start);

// Whether a program of this type can be started at all (an executable, or a position-independent
// one), not a relocatable object or a core dump.
bool isStartableElfType(const ElfImage& image);

// The processor family a machine number stands for, in Portuguese ("ARM de 64 bits"); empty for
// one not named here.
std::string_view elfMachineName(std::uint16_t machine);

}  // namespace velquarin
