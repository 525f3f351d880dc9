#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velquarin {

// Processor types of Mach-O headers (cputype), as <mach/machine.h> numbers them.
inline constexpr std::uint32_t kMachOCpuI386 = 7;
inline constexpr std::uint32_t kMachOCpuX86_64 = 0x01000007;
inline constexpr std::uint32_t kMachOCpuArm64 = 0x0100000c;
inline constexpr std::uint32_t kMachOCpuPowerPC = 18;
inline constexpr std::uint32_t kMachOCpuPowerPC64 = 0x01000012;

// The slices of a Mach-O executable: one for a thin image, one per architecture for a fat
// (universal) one, in the header's order.
struct MachOImage {
  bool fat = false;
  std::vector<std::uint32_t> cpuTypes;
};

// The header of a Mach-O file from its first bytes; none when they are not a whole, sane one (a
// Java class file shares the fat magic, and is told apart by its version where the count is).
std::optional<MachOImage> readMachOImage(std::string_view start);

}  // namespace velquarin
