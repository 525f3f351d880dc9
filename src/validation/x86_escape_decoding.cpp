// The decode of escapes with SSSE3's byte shuffle for the SSSE3 and the AVX2 paths (see
// escape_compaction.hpp), and the count of index bits on the x86 paths.
#include "validation/vector_scans.hpp"

#if VELQUARIN_X86_VECTORS

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstring>

#include "validation/escape_compaction.hpp"

namespace velquarin {
namespace {

// A hex digit's value: the low nibble, and 9 more for a letter. Any other byte gives some value
// up to 24.
VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE __m128i hexValues(__m128i digits) {
  const __m128i letters =
      _mm_and_si128(_mm_cmpgt_epi8(digits, _mm_set1_epi8('9')), _mm_set1_epi8(9));
  return _mm_add_epi8(_mm_and_si128(digits, _mm_set1_epi8(0x0F)), letters);
}

VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE __m128i load(const LaneGather& gather) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gather.lanes.data()));
}

// Where the lanes that stay are, for the low and the high eight lanes of a window.
VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE __m128i gatherOf(std::uint32_t kept) {
  return _mm_unpacklo_epi64(load(kLowLaneGathers[kept & 0xFFU]),
                            load(kHighLaneGathers[kept >> 8U]));
}

// What crosses from one window to the next: the last 16 lanes' hex values and "%" lanes, and the
// bits of the latter (apart, as a vector beside a word would pad the structure).
struct WindowCarry {
  __m128i values;
  __m128i percents;
};

// Where a decode stands: the next byte of text to read and of output to write.
struct DecodePlace {
  std::size_t at;
  char* out;
};

// Where output byte k finds its first (digit 1) or second (digit 2) hex digit within the 16 bytes
// that start at `base` of sixteen escapes in a row; 0x80, which makes PSHUFB write a zero, where
// it does not.
constexpr std::array<std::uint8_t, 16> digitGather(unsigned digit, unsigned base) {
  std::array<std::uint8_t, 16> gather{};
  for (unsigned k = 0; k < gather.size(); ++k) {
    const unsigned at = 3 * k + digit;
    gather[k] = at >= base && at < base + 16 ? static_cast<std::uint8_t>(at - base) : 0x80;
  }
  return gather;
}

VELQUARIN_TARGET_SSSE3 VELQUARIN_ALWAYS_INLINE __m128i
load(const std::array<std::uint8_t, 16>& bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

// Sixteen escapes in a row, 48 bytes, into the sixteen bytes they stand for.
VELQUARIN_TARGET_SSSE3 VELQUARIN_ALWAYS_INLINE void decodeSixteenEscapes(const char* escapes,
                                                                         char* out) {
  __m128i first = _mm_setzero_si128();
  __m128i second = _mm_setzero_si128();
  for (unsigned part = 0; part < 3; ++part) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(escapes + std::size_t{16} * part));
    first = _mm_or_si128(first, _mm_shuffle_epi8(bytes, load(digitGather(1, 16 * part))));
    second = _mm_or_si128(second, _mm_shuffle_epi8(bytes, load(digitGather(2, 16 * part))));
  }
  const __m128i high = _mm_slli_epi16(hexValues(first), 4);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(high, hexValues(second)));
}

// Runs of sixteen escapes from `place` on, while there are any; where they end. Out of line, so
// that its constants do not crowd the window loops' registers.
VELQUARIN_TARGET_SSSE3 VELQUARIN_NEVER_INLINE DecodePlace decodeRuns(std::string_view text,
                                                                     const PositionIndex& index,
                                                                     DecodePlace place,
                                                                     std::size_t to) {
  while (to - place.at >= 48 && startsSixteenEscapes(index, place.at)) {
    decodeSixteenEscapes(text.data() + place.at, place.out);
    place = {.at = place.at + 48, .out = place.out + 16};
  }
  return place;
}

constexpr WindowCarry kNothingOpen = {};

// One window of 16 bytes decoded and packed at `out`; where its bytes end. Lane j's value as a hex
// digit, with that of the byte before it, makes the escape whose second digit lane j holds.
template <bool kHasPopcnt>
VELQUARIN_TARGET_SSSE3 VELQUARIN_ALWAYS_INLINE char* decodeWindow(__m128i bytes, __m128i percents,
                                                                  std::uint32_t percentBits,
                                                                  WindowCarry& carry,
                                                                  std::uint32_t& percentBitsBefore,
                                                                  char* out) {
  const std::uint32_t kept = keptLanes(percentBits, percentBitsBefore, 16);
  const __m128i values = hexValues(bytes);
  const __m128i firstDigits = _mm_alignr_epi8(values, carry.values, 15);
  const __m128i secondDigits = _mm_alignr_epi8(percents, carry.percents, 14);
  const __m128i decoded = _mm_or_si128(
      _mm_and_si128(_mm_slli_epi16(firstDigits, 4), _mm_set1_epi8(static_cast<char>(0xF0))),
      values);
  const __m128i merged =
      _mm_or_si128(_mm_and_si128(secondDigits, decoded), _mm_andnot_si128(secondDigits, bytes));
  const __m128i packed = _mm_shuffle_epi8(merged, gatherOf(kept));
  const std::size_t lowKept = kHasPopcnt ? static_cast<std::size_t>(std::popcount(kept & 0xFFU))
                                         : kLaneCounts[kept & 0xFFU];
  const std::size_t highKept =
      kHasPopcnt ? static_cast<std::size_t>(std::popcount(kept >> 8U)) : kLaneCounts[kept >> 8U];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + lowKept), _mm_unpackhi_epi64(packed, packed));
  carry = {.values = values, .percents = percents};
  percentBitsBefore = percentBits;
  return out + lowKept + highKept;
}

// The text's bytes from `at` to its end, fewer than 16, and zeros after them. A vector load must
// not read past the text: the last 16 bytes of the text are moved down instead, where it has them.
VELQUARIN_TARGET_SSSE3 VELQUARIN_ALWAYS_INLINE __m128i lastBytes(std::string_view text,
                                                                 std::size_t at) {
  const std::size_t left = text.size() - at;
  if (text.size() < 16) {
    std::array<char, 16> last{};
    std::memcpy(last.data(), text.data() + at, left);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(last.data()));
  }
  const __m128i end =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + text.size() - 16));
  // Lane i takes lane i + 16 - left; an index past 15 has its top bit set, for a zero.
  const __m128i from =
      _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                   _mm_set1_epi8(static_cast<char>(16 - left)));
  return _mm_shuffle_epi8(end, _mm_or_si128(from, _mm_cmpgt_epi8(from, _mm_set1_epi8(15))));
}

// Decodes the runs of escapes that may start at `place`; whether there were any, in which case the
// next window starts afresh after them.
VELQUARIN_TARGET_SSSE3 VELQUARIN_ALWAYS_INLINE bool tookRuns(
    std::string_view text, const PositionIndex& index, std::uint32_t percentBits, std::size_t to,
    DecodePlace& place, WindowCarry& carry, std::uint32_t& percentBitsBefore) {
  if (!mayStartRun(percentBits, percentBitsBefore)) return false;
  const DecodePlace after = decodeRuns(text, index, place, to);
  if (after.at == place.at) return false;
  place = after;
  carry = kNothingOpen;
  percentBitsBefore = 0;
  return true;
}

// Decodes text[place.at, to) window by window. Each window is read where it stands, so no step
// waits on how far the one before got. The last window may reach past `to`: what it makes past
// the decoded end is written over or cut by the caller, as no "%" past `to` reaches back before it.
template <bool kHasPopcnt>
VELQUARIN_TARGET_SSSE3 VELQUARIN_ALWAYS_INLINE void decodeWindows(std::string_view text,
                                                                  const PositionIndex& index,
                                                                  DecodePlace place, std::size_t to,
                                                                  WindowCarry carry,
                                                                  std::uint32_t percentBitsBefore) {
  const __m128i percent = _mm_set1_epi8('%');
  while (place.at < to && text.size() - place.at >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + place.at));
    const __m128i percents = _mm_cmpeq_epi8(bytes, percent);
    const auto percentBits = static_cast<std::uint32_t>(_mm_movemask_epi8(percents));
    if (tookRuns(text, index, percentBits, to, place, carry, percentBitsBefore)) continue;
    place.out =
        decodeWindow<kHasPopcnt>(bytes, percents, percentBits, carry, percentBitsBefore, place.out);
    place.at += 16;
  }
  if (place.at < to) {
    const __m128i bytes = lastBytes(text, place.at);
    const __m128i percents = _mm_cmpeq_epi8(bytes, percent);
    decodeWindow<kHasPopcnt>(bytes, percents,
                             static_cast<std::uint32_t>(_mm_movemask_epi8(percents)), carry,
                             percentBitsBefore, place.out);
  }
}

// The lanes of `lanes` moved up by `distance` (1 or 2), the lanes before coming from the last of
// `before`.
template <int kDistance>
VELQUARIN_TARGET_AVX2 VELQUARIN_ALWAYS_INLINE __m256i movedUp(__m256i lanes, __m128i before) {
  const __m256i lower =
      _mm256_inserti128_si256(_mm256_castsi128_si256(before), _mm256_castsi256_si128(lanes), 1);
  return _mm256_alignr_epi8(lanes, lower, 16 - kDistance);
}

// Stores the eight and eight lanes of a window packed by gatherOf(), one behind the other; where
// they end.
VELQUARIN_TARGET_AVX2 VELQUARIN_ALWAYS_INLINE char* storePacked(__m128i packed, std::uint32_t kept,
                                                                char* out) {
  const auto lowKept = static_cast<std::size_t>(std::popcount(kept & 0xFFU));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + lowKept), _mm_unpackhi_epi64(packed, packed));
  return out + lowKept + static_cast<std::size_t>(std::popcount(kept & 0xFF00U));
}

// The bits set in each byte, SSE2 having no count of its own.
VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE __m128i bitsPerByte(__m128i words) {
  const __m128i pairs = _mm_sub_epi8(
      words, _mm_and_si128(_mm_srli_epi64(words, 1), _mm_set1_epi8(static_cast<char>(0x55))));
  const __m128i quads = _mm_add_epi8(_mm_and_si128(pairs, _mm_set1_epi8(0x33)),
                                     _mm_and_si128(_mm_srli_epi64(pairs, 2), _mm_set1_epi8(0x33)));
  return _mm_and_si128(_mm_add_epi8(quads, _mm_srli_epi64(quads, 4)), _mm_set1_epi8(0x0F));
}

VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE __m128i loadWord(const std::uint64_t& word) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&word));
}

}  // namespace

// Without a byte shuffle: each byte's value as a hex digit in the high nibble, joined with the
// next byte's in the low one, for all 48 bytes; every third of those, at an escape's first digit,
// is a byte the escapes stand for, and is taken from memory.
VELQUARIN_TARGET_SSE2 void decodeSixteenEscapesSse2(const char* escapes, char* out) {
  std::array<std::uint8_t, 48> joined;
  __m128i next = hexValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(escapes)));
  for (std::size_t part = 0; part < 3; ++part) {
    const __m128i values = next;
    next = part < 2 ? hexValues(_mm_loadu_si128(
                          reinterpret_cast<const __m128i*>(escapes + 16 * (part + 1))))
                    : _mm_setzero_si128();
    const __m128i high =
        _mm_and_si128(_mm_slli_epi16(values, 4), _mm_set1_epi8(static_cast<char>(0xF0)));
    const __m128i low = _mm_or_si128(_mm_srli_si128(values, 1), _mm_slli_si128(next, 15));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(joined.data() + 16 * part),
                     _mm_or_si128(high, low));
  }
  for (std::size_t k = 0; k < 16; ++k) out[k] = static_cast<char>(joined[3 * k + 1]);
}

VELQUARIN_TARGET_SSSE3 void decodeEscapesSsse3(std::string_view text, const PositionIndex& index,
                                               std::size_t from, std::size_t to, char* out) {
  decodeWindows<false>(text, index, {.at = from, .out = out}, to, kNothingOpen, 0);
}

// Two windows at a time: the values and the lanes to keep for both with one 32-byte instruction
// each, then each window packed in its own 16-byte lane. Runs of escapes as in decodeWindows().
// `out` is written through vector stores, which clang-tidy does not follow.
// NOLINTBEGIN(readability-non-const-parameter)
VELQUARIN_TARGET_AVX2 void decodeEscapesAvx2(std::string_view text, const PositionIndex& index,
                                             std::size_t from, std::size_t to, char* out) {
  // NOLINTEND(readability-non-const-parameter)
  WindowCarry carry = kNothingOpen;
  std::uint32_t percentBitsBefore = 0;
  DecodePlace place = {.at = from, .out = out};
  while (to - place.at >= 32) {
    const __m256i bytes =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + place.at));
    const __m256i percents = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('%'));
    const auto percentBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(percents));
    if (tookRuns(text, index, percentBits, to, place, carry, percentBitsBefore)) continue;
    const std::uint32_t kept = keptLanes(percentBits, percentBitsBefore, 32);
    const __m256i letters =
        _mm256_and_si256(_mm256_cmpgt_epi8(bytes, _mm256_set1_epi8('9')), _mm256_set1_epi8(9));
    const __m256i values =
        _mm256_add_epi8(_mm256_and_si256(bytes, _mm256_set1_epi8(0x0F)), letters);
    const __m256i high = _mm256_and_si256(_mm256_slli_epi16(movedUp<1>(values, carry.values), 4),
                                          _mm256_set1_epi8(static_cast<char>(0xF0)));
    const __m256i merged = _mm256_blendv_epi8(bytes, _mm256_or_si256(high, values),
                                              movedUp<2>(percents, carry.percents));
    const __m256i packed = _mm256_shuffle_epi8(
        merged, _mm256_set_m128i(gatherOf(kept >> 16U), gatherOf(kept & 0xFFFFU)));
    place.out = storePacked(_mm256_castsi256_si128(packed), kept & 0xFFFFU, place.out);
    place.out = storePacked(_mm256_extracti128_si256(packed, 1), kept >> 16U, place.out);
    carry = {.values = _mm256_extracti128_si256(values, 1),
             .percents = _mm256_extracti128_si256(percents, 1)};
    percentBitsBefore = percentBits >> 16U;
    place.at += 32;
  }
  decodeWindows<true>(text, index, place, to, carry, percentBitsBefore);
}

// Two words at a time, their counts summed into two 64-bit lanes.
VELQUARIN_TARGET_SSE2 std::size_t countBitsSse2(const PositionIndex& index,
                                                PositionIndex::Kind kind, std::size_t from,
                                                std::size_t to) {
  if (from >= to) return 0;
  const std::size_t first = from / kBlockSize;
  const std::size_t last = (to - 1) / kBlockSize;
  const std::array<std::uint64_t, 2> ends = {
      index.bitsIn(kind, first, from, to), first == last ? 0 : index.bitsIn(kind, last, from, to)};
  __m128i sums =
      _mm_sad_epu8(bitsPerByte(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends.data()))),
                   _mm_setzero_si128());
  std::size_t block = first + 1;
  for (; block + 1 < last; block += 2) {
    const __m128i words =
        _mm_unpacklo_epi64(loadWord(index[block].*kind), loadWord(index[block + 1].*kind));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(bitsPerByte(words), _mm_setzero_si128()));
  }
  if (block < last) {
    sums = _mm_add_epi64(
        sums, _mm_sad_epu8(bitsPerByte(loadWord(index[block].*kind)), _mm_setzero_si128()));
  }
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

// The count as the scalar path has it, with POPCNT.
VELQUARIN_TARGET_AVX2 std::size_t countBitsAvx2(const PositionIndex& index,
                                                PositionIndex::Kind kind, std::size_t from,
                                                std::size_t to) {
  return index.count(kind, from, to);
}

}  // namespace velquarin

#endif
