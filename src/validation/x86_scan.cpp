// The scan's byte classification on x86, 16 bytes at a time with SSE2 (ranges, as it has no byte
// lookup) and with SSSE3 (nibble tables), 32 at a time with AVX2 (nibble tables); each chosen at
// run time.
//
// Most blocks hold no "#", no "?" and only URI characters: for them one test of the whole block
// stands for the masks of those three classes, which are only worked out where it fails.
#include "validation/vector_scans.hpp"

#if VELQUARIN_X86_VECTORS

#include <immintrin.h>

#include <array>

namespace velquarin {
namespace {

// The SSE2 and SSSE3 paths cut a block into this many parts, while the AVX2 path has a fixed two
// of 32 bytes. They cover the same bytes only while a block is 64 bytes, which is also what fills
// a 64-bit mask.
constexpr std::size_t kParts = kBlockSize / 16;

// Bit i is the top bit of lane i. The result is widened to 64 bits before callers shift it, as a
// shift by 48 would overrun an int.
VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE std::uint64_t bitsOf(__m128i lanes) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(lanes));
}

VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE __m128i equalTo(__m128i bytes, char c) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
}

// Bytes from `low` to `high`, in two instructions: moved so that `low` becomes the least signed
// byte, they are those below the least plus the range's width.
VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE __m128i within(__m128i bytes, char low, char high) {
  // The addition wraps, which sends bytes under `low` to the top of the signed order. For '0' to
  // '9' it adds 0x50: '0' becomes -128 and '9' -119, both under the limit of -118, while ':'
  // becomes -118 and '/' becomes 127, so both fail.
  const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - low)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-0x80 + (high - low) + 1)));
}

// Both characters count as URI characters, so the `uri` lanes alone would not reveal them; the
// whole-block test has to rule them out separately.
VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE __m128i rareDelimiters(__m128i bytes) {
  return _mm_or_si128(equalTo(bytes, '#'), equalTo(bytes, '?'));
}

// The classes of 16 bytes as vectors, one lane per byte; `uri` is all ones for a URI character.
struct PartClasses {
  __m128i bytes;
  __m128i uri;
  __m128i hex;
  __m128i highHex;
};

// The masks of a block from its parts' classes.
VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE BlockClasses
masksOf(const std::array<PartClasses, kParts>& parts) {
  // The masks are gathered with |=, and the early return leaves three of them untouched, so every
  // member must start at zero.
  BlockClasses classes;
  __m128i usual = _mm_set1_epi8(-1);
  for (std::size_t part = 0; part < kParts; ++part) {
    const PartClasses& lanes = parts[part];
    const std::size_t shift = 16 * part;
    // Part p fills bits 16p to 16p + 15: byte 37 of the block is lane 5 of part 2 and lands on bit
    // 5 + 32 = 37.
    classes.hex |= bitsOf(lanes.hex) << shift;
    classes.highHex |= bitsOf(lanes.highHex) << shift;
    classes.percent |= bitsOf(equalTo(lanes.bytes, '%')) << shift;
    classes.ampersand |= bitsOf(equalTo(lanes.bytes, '&')) << shift;
    classes.equals |= bitsOf(equalTo(lanes.bytes, '=')) << shift;
    // The andnot negates its first operand, so a lane stays all ones only if its byte is a URI
    // character and neither "#" nor "?". Parts are folded together, so one unusual byte anywhere
    // clears its lane for the whole block.
    usual = _mm_and_si128(usual, _mm_andnot_si128(rareDelimiters(lanes.bytes), lanes.uri));
  }
  if (_mm_movemask_epi8(usual) == 0xFFFF) return classes;
  for (std::size_t part = 0; part < kParts; ++part) {
    const std::size_t shift = 16 * part;
    // The complement of a 64-bit value also sets bits 16 to 63. Unless they are cut off before the
    // shift, part 0 would mark every byte of the later parts as not URI.
    classes.notUri |= (~bitsOf(parts[part].uri) & 0xFFFFU) << shift;
    classes.hash |= bitsOf(equalTo(parts[part].bytes, '#')) << shift;
    classes.question |= bitsOf(equalTo(parts[part].bytes, '?')) << shift;
  }
  return classes;
}

VELQUARIN_TARGET_SSSE3 VELQUARIN_ALWAYS_INLINE __m128i
load(const std::array<std::uint8_t, 16>& bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

// All ones in a lane means that none of `bits` is set there. It reports absence, so asking for the
// not-URI bits yields the URI lanes directly, while the hex answer still has to be inverted.
VELQUARIN_TARGET_SSSE3 VELQUARIN_ALWAYS_INLINE __m128i hasNoneOf(__m128i classBits,
                                                                 std::uint8_t bits) {
  return _mm_cmpeq_epi8(_mm_and_si128(classBits, _mm_set1_epi8(static_cast<char>(bits))),
                        _mm_setzero_si128());
}

VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE BlockClasses classesOfSse2(const char* block) {
  std::array<PartClasses, kParts> parts{};
  for (std::size_t part = 0; part < kParts; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    // Printable ASCII but for " < > [ \ ] ^ ` { | }.
    const __m128i excluded =
        _mm_or_si128(_mm_or_si128(within(bytes, '[', '^'), within(bytes, '{', '}')),
                     _mm_or_si128(_mm_or_si128(equalTo(bytes, '"'), equalTo(bytes, '<')),
                                  _mm_or_si128(equalTo(bytes, '>'), equalTo(bytes, '`'))));
    // Setting 0x20 folds 'A' to 'F' onto 'a' to 'f' and brings in no other byte. Digits are tested
    // on the unfolded bytes, because control bytes 0x10 to 0x19 would otherwise turn into '0' to
    // '9'.
    const __m128i hex = _mm_or_si128(within(bytes, '0', '9'),
                                     within(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'f'));
    // `highHex` keeps the hex digits worth 8 to 15, those whose top bit is set. In ASCII they all
    // come after '7'.
    parts[part] = {.bytes = bytes,
                   .uri = _mm_andnot_si128(excluded, within(bytes, '!', '~')),
                   .hex = hex,
                   .highHex = _mm_and_si128(hex, _mm_cmpgt_epi8(bytes, _mm_set1_epi8('7')))};
  }
  return masksOf(parts);
}

// Each byte's classes from two 16-entry tables, one for its low nibble and one for its high.
VELQUARIN_TARGET_SSSE3 VELQUARIN_ALWAYS_INLINE BlockClasses classesOfSsse3(const char* block) {
  const __m128i lowTable = load(kNibbleTables.low);
  const __m128i highTable = load(kNibbleTables.high);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  std::array<PartClasses, kParts> parts{};
  for (std::size_t part = 0; part < kParts; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    // The shuffle gives zero for an index whose top bit is set, so bytes from 0x80 up need this
    // mask to reach the table at all.
    const __m128i lows = _mm_and_si128(bytes, nibble);
    // SSE has no shift by bytes, so 16-bit lanes are shifted and a neighbour's bits slip in:
    // 0x413A becomes 0x0413, whose low byte 0x13 the mask reduces to 3, the high nibble of 0x3A.
    const __m128i highs = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
    // A class bit survives only where the entries of both nibbles carry it.
    const __m128i classBits =
        _mm_and_si128(_mm_shuffle_epi8(lowTable, lows), _mm_shuffle_epi8(highTable, highs));
    const __m128i notHex = hasNoneOf(classBits, kHexBits);
    parts[part] = {.bytes = bytes,
                   .uri = hasNoneOf(classBits, kNotUriBits),
                   .hex = _mm_cmpeq_epi8(notHex, _mm_setzero_si128()),
                   .highHex = _mm_andnot_si128(notHex, _mm_cmpgt_epi8(bytes, _mm_set1_epi8('7')))};
  }
  return masksOf(parts);
}

// The cast to unsigned comes first because a set lane 31 makes the int negative, and widening that
// directly would fill the upper 32 bits, which belong to the other half.
VELQUARIN_TARGET_AVX2 VELQUARIN_ALWAYS_INLINE std::uint64_t bitsOf(__m256i lanes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
}

VELQUARIN_TARGET_AVX2 VELQUARIN_ALWAYS_INLINE __m256i equalTo(__m256i bytes, char c) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
}

// The AVX2 shuffle looks up each 128-bit half in its own half of the table, so both halves need a
// copy.
VELQUARIN_TARGET_AVX2 VELQUARIN_ALWAYS_INLINE __m256i
nibbleTable(const std::array<std::uint8_t, 16>& table) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

VELQUARIN_TARGET_AVX2 VELQUARIN_ALWAYS_INLINE __m256i hasNoneOf(__m256i classBits,
                                                                std::uint8_t bits) {
  return _mm256_cmpeq_epi8(_mm256_and_si256(classBits, _mm256_set1_epi8(static_cast<char>(bits))),
                           _mm256_setzero_si256());
}

// Half a block's bytes, and which of them are URI characters.
struct WidePart {
  __m256i bytes;
  __m256i uri;
};

VELQUARIN_TARGET_AVX2 VELQUARIN_ALWAYS_INLINE BlockClasses classesOfAvx2(const char* block) {
  const __m256i lowTable = nibbleTable(kNibbleTables.low);
  const __m256i highTable = nibbleTable(kNibbleTables.high);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  std::array<WidePart, 2> parts{};
  __m256i usual = _mm256_set1_epi8(-1);
  BlockClasses classes;
  for (std::size_t part = 0; part < 2; ++part) {
    // Bound by reference so that the bytes are kept for the second loop, which runs only for
    // unusual blocks.
    __m256i& bytes = parts[part].bytes;
    bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * part));
    const __m256i lows = _mm256_and_si256(bytes, nibble);
    const __m256i highs = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    const __m256i classBits = _mm256_and_si256(_mm256_shuffle_epi8(lowTable, lows),
                                               _mm256_shuffle_epi8(highTable, highs));
    const __m256i notHex = hasNoneOf(classBits, kHexBits);
    const __m256i highHex =
        _mm256_andnot_si256(notHex, _mm256_cmpgt_epi8(bytes, _mm256_set1_epi8('7')));
    parts[part].uri = hasNoneOf(classBits, kNotUriBits);
    const __m256i rare = _mm256_or_si256(equalTo(bytes, '#'), equalTo(bytes, '?'));
    usual = _mm256_and_si256(usual, _mm256_andnot_si256(rare, parts[part].uri));
    const std::size_t shift = 32 * part;
    // The inversion is done on the mask rather than on the lanes, so the bits above 31 must be
    // cleared before the shift.
    classes.hex |= (~bitsOf(notHex) & 0xFFFFFFFFU) << shift;
    classes.highHex |= bitsOf(highHex) << shift;
    classes.percent |= bitsOf(equalTo(bytes, '%')) << shift;
    classes.ampersand |= bitsOf(equalTo(bytes, '&')) << shift;
    classes.equals |= bitsOf(equalTo(bytes, '=')) << shift;
  }
  // All 32 bits set reads as -1 in the signed result.
  if (_mm256_movemask_epi8(usual) == -1) return classes;
  for (std::size_t part = 0; part < 2; ++part) {
    const std::size_t shift = 32 * part;
    classes.notUri |= (~bitsOf(parts[part].uri) & 0xFFFFFFFFU) << shift;
    classes.hash |= bitsOf(equalTo(parts[part].bytes, '#')) << shift;
    classes.question |= bitsOf(equalTo(parts[part].bytes, '?')) << shift;
  }
  return classes;
}

}  // namespace

VELQUARIN_TARGET_SSE2 BlockClasses classifySse2(const char* block) { return classesOfSse2(block); }

VELQUARIN_TARGET_SSSE3 BlockClasses classifySsse3(const char* block) {
  return classesOfSsse3(block);
}

VELQUARIN_TARGET_AVX2 BlockClasses classifyAvx2(const char* block) { return classesOfAvx2(block); }

// Each scan is given the same inlined classifier as the single-block function above, so the two
// cannot classify a byte differently.
VELQUARIN_DEFINE_SCAN(scanSse2, VELQUARIN_TARGET_SSE2, classesOfSse2)
VELQUARIN_DEFINE_SCAN(scanSsse3, VELQUARIN_TARGET_SSSE3, classesOfSsse3)
VELQUARIN_DEFINE_SCAN(scanAvx2, VELQUARIN_TARGET_AVX2, classesOfAvx2)

}  // namespace velquarin

#endif
