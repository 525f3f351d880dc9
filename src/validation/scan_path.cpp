#include "validation/scan_path.hpp"

#include "validation/vector_isa.hpp"

#if VELQUARIN_X86_VECTORS
#if defined(_MSC_VER) && !defined(__clang__)
#include <immintrin.h>
#include <intrin.h>

#include <array>
#else
#include <cpuid.h>
#endif
#endif

namespace velquarin {
namespace {

#if VELQUARIN_X86_VECTORS
struct CpuidRegisters {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
};

// Asked of the processor itself rather than through a runtime library, which not every toolchain
// links. False when the processor has no such leaf.
bool cpuid(unsigned leaf, CpuidRegisters& out) {
#if defined(_MSC_VER) && !defined(__clang__)
  std::array<int, 4> registers{};
  __cpuid(registers.data(), 0);
  if (static_cast<unsigned>(registers[0]) < leaf) return false;
  __cpuidex(registers.data(), static_cast<int>(leaf), 0);
  out = {static_cast<unsigned>(registers[0]), static_cast<unsigned>(registers[1]),
         static_cast<unsigned>(registers[2]), static_cast<unsigned>(registers[3])};
  return true;
#else
  return __get_cpuid_count(leaf, 0, &out.eax, &out.ebx, &out.ecx, &out.edx) != 0;
#endif
}

// Whether the system saves the SSE and AVX registers on a task switch (XCR0), which AVX needs as
// much as the processor's own support.
bool systemSavesAvxState() {
  constexpr unsigned kSseAndAvxState = 6;
#if defined(_MSC_VER) && !defined(__clang__)
  return (_xgetbv(0) & kSseAndAvxState) == kSseAndAvxState;
#else
  unsigned stateLow = 0;
  unsigned stateHigh = 0;
  __asm__("xgetbv" : "=a"(stateLow), "=d"(stateHigh) : "c"(0));
  return (stateLow & kSseAndAvxState) == kSseAndAvxState;
#endif
}

// The x86 path this processor runs best. Every x86-64 processor has SSE2, and a 32-bit one may
// not; the AVX2 path also counts bits with POPCNT and uses BMI1 and BMI2.
ScanPath bestX86Path() {
  constexpr unsigned kSse2 = 1U << 26;                                // leaf 1, EDX
  constexpr unsigned kSsse3 = 1U << 9;                                // leaf 1, ECX
  constexpr unsigned kPopcnt = 1U << 23;                              // leaf 1, ECX
  constexpr unsigned kOsXsave = 1U << 27;                             // leaf 1, ECX
  constexpr unsigned kAvx = 1U << 28;                                 // leaf 1, ECX
  constexpr unsigned kAvx2Group = (1U << 3) | (1U << 5) | (1U << 8);  // leaf 7, EBX: BMI1 AVX2 BMI2
  CpuidRegisters features;
  if (!cpuid(1, features) || (features.edx & kSse2) == 0) return ScanPath::kScalar;
  if ((features.ecx & kSsse3) == 0) return ScanPath::kSse2;
  CpuidRegisters extended;
  const unsigned avxGroup = kPopcnt | kOsXsave | kAvx;
  if ((features.ecx & avxGroup) == avxGroup && systemSavesAvxState() && cpuid(7, extended) &&
      (extended.ebx & kAvx2Group) == kAvx2Group) {
    return ScanPath::kAvx2;
  }
  return ScanPath::kSsse3;
}
#endif

std::vector<ScanPath> detectPaths() {
  std::vector<ScanPath> paths = {ScanPath::kScalar};
#if VELQUARIN_X86_VECTORS
  const ScanPath best = bestX86Path();
  for (const ScanPath path : {ScanPath::kSse2, ScanPath::kSsse3, ScanPath::kAvx2}) {
    if (static_cast<int>(path) <= static_cast<int>(best)) paths.push_back(path);
  }
#endif
#if VELQUARIN_NEON
  paths.push_back(ScanPath::kNeon);
#endif
  return paths;
}

}  // namespace

// Asking the processor is slow in a virtual machine, which traps every CPUID.
const std::vector<ScanPath>& availableScanPaths() {
  static const std::vector<ScanPath> paths = detectPaths();
  return paths;
}

ScanPath fastestScanPath() { return availableScanPaths().back(); }

std::string_view nameOf(ScanPath path) {
  switch (path) {
    case ScanPath::kScalar:
      return "scalar";
    case ScanPath::kSse2:
      return "sse2";
    case ScanPath::kSsse3:
      return "ssse3";
    case ScanPath::kAvx2:
      return "avx2";
    case ScanPath::kNeon:
      return "neon";
  }
  return "?";
}

}  // namespace velquarin
