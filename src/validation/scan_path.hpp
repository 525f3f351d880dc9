#pragma once

#include <string_view>
#include <vector>

namespace velquarin {

// How the scan classifies a text's bytes and the decode puts escapes together: a word at a time,
// or 16 or 32 bytes at a time with the processor's vector instructions. Every path gives the same
// answers; the scalar one is the reference and the fallback. SSE2 serves x86 processors without
// SSSE3's byte shuffle, SSSE3 those without AVX2.
enum class ScanPath { kScalar, kSse2, kSsse3, kAvx2, kNeon };

// The paths this build has and this processor runs, the scalar one first; found out once.
const std::vector<ScanPath>& availableScanPaths();

// The fastest of them, chosen on first use.
ScanPath fastestScanPath();

std::string_view nameOf(ScanPath path);

}  // namespace velquarin
