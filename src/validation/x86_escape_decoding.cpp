// The decode of escapes with SSSE3's byte shuffle, 16 bytes of text at a time, for the SSSE3 and
// the AVX2 paths; and the count of index bits on the x86 paths.
#include "validation/vector_scans.hpp"

#if VELQUARIN_X86_VECTORS

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstring>

#include "validation/escape_compaction.hpp"

namespace velquarin {
namespace {

// As hexDigitValue() does it, byte by byte: the low nibble, and 9 more for a letter. Any other
// byte gives some value up to 24.
VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE __m128i hexValues(__m128i digits) {
  const __m128i isLetter = _mm_and_si128(_mm_srli_epi16(digits, 6), _mm_set1_epi8(1));
  const __m128i nine = _mm_add_epi8(_mm_slli_epi16(isLetter, 3), isLetter);
  return _mm_add_epi8(_mm_and_si128(digits, _mm_set1_epi8(0x0F)), nine);
}

VELQUARIN_TARGET_SSE2 VELQUARIN_ALWAYS_INLINE __m128i loadGather(unsigned kept) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLaneGathers[kept].lanes.data()));
}

// Decodes text[from, to) window by window. Each window is read where it stands, so no step waits
// on how far the one before got; what crosses from one window to the next is its bytes and its
// "%" lanes. The last window may reach past `to`: what it makes past the decoded end is written
// over or cut by the caller, as no "%" past `to` reaches back before it.
template <bool kHasPopcnt>
VELQUARIN_TARGET_SSSE3 VELQUARIN_ALWAYS_INLINE void decodeWindows(std::string_view text,
                                                                  std::size_t from, std::size_t to,
                                                                  char* out) {
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i highHalf = _mm_set_epi32(0x08080808, 0x08080808, 0, 0);
  __m128i before = _mm_setzero_si128();
  __m128i percentsBefore = _mm_setzero_si128();
  std::uint32_t percentBitsBefore = 0;
  for (std::size_t at = from; at < to; at += 16) {
    __m128i bytes;
    if (text.size() - at >= 16) {
      bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    } else {
      std::array<char, 16> last{};  // a vector load must not read past the text
      std::memcpy(last.data(), text.data() + at, text.size() - at);
      bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last.data()));
    }
    const __m128i percents = _mm_cmpeq_epi8(bytes, percent);
    const auto percentBits = static_cast<std::uint32_t>(_mm_movemask_epi8(percents));
    const std::uint32_t kept = keptLanes(percentBits, percentBitsBefore);
    // Lane j's byte before it, the escape's first digit where lane j holds its second.
    const __m128i previous = _mm_alignr_epi8(bytes, before, 15);
    const __m128i secondDigits = _mm_alignr_epi8(percents, percentsBefore, 14);
    const __m128i high = _mm_and_si128(_mm_slli_epi16(hexValues(previous), 4),
                                       _mm_set1_epi8(static_cast<char>(0xF0)));
    const __m128i decoded = _mm_or_si128(high, hexValues(bytes));
    const __m128i merged =
        _mm_or_si128(_mm_and_si128(secondDigits, decoded), _mm_andnot_si128(secondDigits, bytes));
    const __m128i gather = _mm_add_epi8(
        _mm_unpacklo_epi64(loadGather(kept & 0xFFU), loadGather(kept >> 8U)), highHalf);
    const __m128i packed = _mm_shuffle_epi8(merged, gather);
    const std::size_t lowKept = kHasPopcnt ? static_cast<std::size_t>(std::popcount(kept & 0xFFU))
                                           : kLaneCounts[kept & 0xFFU];
    const std::size_t highKept =
        kHasPopcnt ? static_cast<std::size_t>(std::popcount(kept >> 8U)) : kLaneCounts[kept >> 8U];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + lowKept), _mm_unpackhi_epi64(packed, packed));
    out += lowKept + highKept;
    before = bytes;
    percentsBefore = percents;
    percentBitsBefore = percentBits;
  }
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

VELQUARIN_TARGET_SSSE3 void decodeEscapesSsse3(std::string_view text, std::size_t from,
                                               std::size_t to, char* out) {
  decodeWindows<false>(text, from, to, out);
}

VELQUARIN_TARGET_AVX2 void decodeEscapesAvx2(std::string_view text, std::size_t from,
                                             std::size_t to, char* out) {
  decodeWindows<true>(text, from, to, out);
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
