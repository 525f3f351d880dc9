#include "validation/escape_decoding.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "validation/escape_compaction.hpp"
#include "validation/vector_scans.hpp"

namespace velquarin {
namespace {

using Block = PositionIndex::Block;

constexpr std::size_t kRun = 16;

// Copies text[from, to) to `out`, which has room for kRun bytes more: sixteen at a time where
// the text has that many, whatever lies past `to`, which is written over next.
void copyRun(std::string_view text, std::size_t from, std::size_t to, char* out) {
  for (; from + kRun <= text.size() && from < to; from += kRun, out += kRun) {
    std::memcpy(out, text.data() + from, kRun);
  }
  if (from < to) std::memcpy(out, text.data() + from, to - from);  // the text's last bytes
}

// Decodes sixteen escapes in a row, 48 bytes, at once.
using SixteenEscapesDecoder = void (*)(const char* escapes, char* out);

// Without a byte shuffle: the plain runs copied, the escapes found from the index. Where sixteen
// follow one another, `decodeSixteen`, if there is one, takes them.
void decodeEscapesScalar(std::string_view text, const PositionIndex& index, std::size_t from,
                         std::size_t to, char* out, SixteenEscapesDecoder decodeSixteen) {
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
      if (const std::size_t offset = escape % kBlockSize;
          offset + 3 >= kBlockSize || ((escapes >> (offset + 3)) & 1U) == 0) {
        *out++ = static_cast<char>(hexDigitValue(text[escape + 1]) * 16 +
                                   hexDigitValue(text[escape + 2]));
        at = escape + 3;
        escapes &= escapes - 1;
      } else {
        // Escapes right behind one another: one at a time, or sixteen at once where
        // `decodeSixteen` takes them.
        at = escape;
        do {
          if (decodeSixteen != nullptr && to - at >= 48 && startsSixteenEscapes(index, at)) {
            decodeSixteen(text.data() + at, out);
            out += 16;
            at += 48;
            continue;
          }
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
}

}  // namespace

std::string decodeEscapes(std::string_view text, const PositionIndex& index, std::size_t from,
                          std::size_t to, std::size_t length, ScanPath path) {
  std::string decoded(length + kRun, '\0');
  char* out = decoded.data();
  switch (path) {
#if VELQUARIN_X86_VECTORS
    case ScanPath::kSse2:
      decodeEscapesScalar(text, index, from, to, out, decodeSixteenEscapesSse2);
      break;
    case ScanPath::kSsse3:
      decodeEscapesSsse3(text, index, from, to, out);
      break;
    case ScanPath::kAvx2:
      decodeEscapesAvx2(text, index, from, to, out);
      break;
#endif
#if VELQUARIN_NEON
    case ScanPath::kNeon:
      decodeEscapesNeon(text, index, from, to, out);
      break;
#endif
    default:
      decodeEscapesScalar(text, index, from, to, out, nullptr);
  }
  decoded.resize(length);
  return decoded;
}

}  // namespace velquarin
