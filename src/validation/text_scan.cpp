#include "validation/text_scan.hpp"

#include "validation/vector_scans.hpp"

namespace velquarin {
namespace {

VELQUARIN_DEFINE_SCAN(scanScalar, , classifyScalar)

}  // namespace

std::size_t PositionIndex::count(Kind kind, std::size_t from, std::size_t to, ScanPath path) const {
  switch (path) {
#if VELQUARIN_X86_VECTORS
    case ScanPath::kSse2:
    case ScanPath::kSsse3:
      return countBitsSse2(*this, kind, from, to);
    case ScanPath::kAvx2:
      return countBitsAvx2(*this, kind, from, to);
#endif
    default:
      // arm64 counts the bits of a word with NEON's own count.
      return count(kind, from, to);
  }
}

BlockClasses classifyBlock(const char* block, ScanPath path) {
  switch (path) {
#if VELQUARIN_X86_VECTORS
    case ScanPath::kSse2:
      return classifySse2(block);
    case ScanPath::kSsse3:
      return classifySsse3(block);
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
  // A pass over a short text costs less than copying it into a block, whose loads then wait for
  // the copy to land.
  if (index == nullptr && text.size() < kBlockSize) return scanShortText(text);
  switch (path) {
#if VELQUARIN_X86_VECTORS
    case ScanPath::kSse2:
      return scanSse2(text, index);
    case ScanPath::kSsse3:
      return scanSsse3(text, index);
    case ScanPath::kAvx2:
      return scanAvx2(text, index);
#endif
#if VELQUARIN_NEON
    case ScanPath::kNeon:
      return scanNeon(text, index);
#endif
    default:
      return scanScalar(text, index);
  }
}

}  // namespace velquarin
