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
// AVX2 needs the processor to have it and the system to save the wider registers (OSXSAVE, and
// XCR0 holding the SSE and AVX state). Asked of the processor itself rather than through a
// runtime library, which not every toolchain links.
bool hasAvx2() {
  constexpr unsigned kOsSavesVectors = 1U << 27;
  constexpr unsigned kAvx = 1U << 28;
  constexpr unsigned kAvx2 = 1U << 5;
  constexpr unsigned kSseAndAvxState = 6;
#if defined(_MSC_VER) && !defined(__clang__)
  std::array<int, 4> registers{};
  __cpuid(registers.data(), 0);
  if (registers[0] < 7) return false;
  __cpuid(registers.data(), 1);
  const auto features = static_cast<unsigned>(registers[2]);
  if ((features & kOsSavesVectors) == 0 || (features & kAvx) == 0) return false;
  if ((_xgetbv(0) & kSseAndAvxState) != kSseAndAvxState) return false;
  __cpuidex(registers.data(), 7, 0);
  return (static_cast<unsigned>(registers[1]) & kAvx2) != 0;
#else
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  if ((ecx & kOsSavesVectors) == 0 || (ecx & kAvx) == 0) return false;
  unsigned stateLow = 0;
  unsigned stateHigh = 0;
  __asm__("xgetbv" : "=a"(stateLow), "=d"(stateHigh) : "c"(0));
  if ((stateLow & kSseAndAvxState) != kSseAndAvxState) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & kAvx2) != 0;
#endif
}
#endif

std::vector<ScanPath> detectPaths() {
  std::vector<ScanPath> paths = {ScanPath::kScalar};
#if VELQUARIN_X86_VECTORS
  paths.push_back(ScanPath::kSse2);  // part of x86-64 itself
  if (hasAvx2()) paths.push_back(ScanPath::kAvx2);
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
    case ScanPath::kAvx2:
      return "avx2";
    case ScanPath::kNeon:
      return "neon";
  }
  return "?";
}

}  // namespace velquarin
