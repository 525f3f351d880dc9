#include "validation/escape_decoding.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "validation/vector_scans.hpp"

namespace velquarin {
namespace {

using Block = PositionIndex::Block;
using DecodeSixteen = void (*)(const char* escapes, char* out);

constexpr std::size_t kRun = 16;
constexpr std::size_t kSixteenEscapes = std::size_t{16} * 3;
constexpr std::uint64_t kSixteenEscapesBits = 0x249249249249;  // a "%" every third byte
constexpr std::uint64_t kSixteenEscapesMask = (std::uint64_t{1} << kSixteenEscapes) - 1;

DecodeSixteen sixteenEscapesDecoder(ScanPath path) {
  switch (path) {
#if VELQUARIN_X86_VECTORS
    case ScanPath::kAvx2:
      return decodeSixteenEscapesAvx2;
#endif
#if VELQUARIN_NEON
    case ScanPath::kNeon:
      return decodeSixteenEscapesNeon;
#endif
    default:
      return nullptr;
  }
}

// Copies text[from, to) to `out`, which has room for kRun bytes more: sixteen at a time where
// the text has that many, whatever lies past `to`, which is written over next.
void copyRun(std::string_view text, std::size_t from, std::size_t to, char* out) {
  for (; from + kRun <= text.size() && from < to; from += kRun, out += kRun) {
    std::memcpy(out, text.data() + from, kRun);
  }
  if (from < to) std::memcpy(out, text.data() + from, to - from);  // the text's last bytes
}

}  // namespace

std::string decodeEscapes(std::string_view text, const PositionIndex& index, std::size_t from,
                          std::size_t to, std::size_t length, ScanPath path) {
  const DecodeSixteen decodeSixteen = sixteenEscapesDecoder(path);
  std::string decoded(length + kRun, '\0');
  char* out = decoded.data();
  // Each escape is found from the bits of its block alone, so that finding the next one waits for
  // nothing the copies and decodes do.
  std::size_t at = from;
  for (std::size_t block = from / kBlockSize; block * kBlockSize < to;
       block = std::max(block + 1, at / kBlockSize)) {
    std::uint64_t escapes = index.bitsIn(&Block::percent, block, at, to);
    while (escapes != 0) {
      const std::size_t escape =
          block * kBlockSize + static_cast<std::size_t>(std::countr_zero(escapes));
      copyRun(text, at, escape, out);
      out += escape - at;
      if (decodeSixteen != nullptr && to - escape >= kSixteenEscapes && text[escape + 3] == '%' &&
          (index.bitsFrom(&Block::percent, escape) & kSixteenEscapesMask) == kSixteenEscapesBits) {
        decodeSixteen(text.data() + escape, out);
        out += 16;
        at = escape + kSixteenEscapes;
        if (at >= (block + 1) * kBlockSize) break;  // the next block is read from `at` on
        escapes = index.bitsIn(&Block::percent, block, at, to);
      } else if (const std::size_t offset = escape % kBlockSize;
                 offset + 3 >= kBlockSize || ((escapes >> (offset + 3)) & 1U) == 0) {
        *out++ = static_cast<char>(hexDigitValue(text[escape + 1]) * 16 +
                                   hexDigitValue(text[escape + 2]));
        at = escape + 3;
        escapes &= escapes - 1;
      } else {
        // Escapes right behind one another, one at a time.
        at = escape;
        do {
          *out++ =
              static_cast<char>(hexDigitValue(text[at + 1]) * 16 + hexDigitValue(text[at + 2]));
          at += 3;
        } while (at < to && text[at] == '%');
        if (at >= (block + 1) * kBlockSize) break;
        escapes = index.bitsIn(&Block::percent, block, at, to);
      }
    }
  }
  copyRun(text, at, to, out);
  decoded.resize(length);
  return decoded;
}

}  // namespace velquarin
