#include "validation/text_scan.hpp"

#include <algorithm>

#include "validation/vector_scans.hpp"

namespace velquarin {
namespace {

// The bits of one block from `from` on and before `to`, both offsets within the block or its end.
std::uint64_t bitsBetween(std::uint64_t bits, std::size_t from, std::size_t to) {
  const std::uint64_t fromOn = ~std::uint64_t{0} << from;
  const std::uint64_t beforeTo =
      to == kBlockSize ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
  return bits & fromOn & beforeTo;
}

}  // namespace

std::size_t PositionIndex::count(Kind kind, std::size_t from, std::size_t to) const {
  std::size_t found = 0;
  for (std::size_t start = from; start < to;) {
    const std::size_t block = start / kBlockSize;
    const std::size_t end = std::min(to, (block + 1) * kBlockSize);
    const std::size_t offset = block * kBlockSize;
    found += static_cast<std::size_t>(
        std::popcount(bitsBetween(blocks_[block].*kind, start - offset, end - offset)));
    start = end;
  }
  return found;
}

BlockClasses classifyBlock(const char* block, ScanPath path) {
  switch (path) {
#if VELQUARIN_X86_VECTORS
    case ScanPath::kSse2:
      return classifySse2(block);
    case ScanPath::kAvx2:
      return classifyAvx2(block);
#endif
#if VELQUARIN_NEON
    case ScanPath::kNeon:
      return classifyNeon(block);
#endif
    default:
      return classifyScalar(block);
  }
}

TextScan scanText(std::string_view text, ScanPath path, PositionIndex* index) {
  switch (path) {
#if VELQUARIN_X86_VECTORS
    case ScanPath::kSse2:
      return scanSse2(text, index);
    case ScanPath::kAvx2:
      return scanAvx2(text, index);
#endif
#if VELQUARIN_NEON
    case ScanPath::kNeon:
      return scanNeon(text, index);
#endif
    default:
      return scanBlocks<classifyScalar>(text, index);
  }
}

}  // namespace velquarin
