// The scan's byte classification with SSE2, which every x86-64 processor has, 16 bytes at a time,
// and with AVX2, chosen at run time, 32 at a time.
#include "validation/vector_scans.hpp"

#if VELQUARIN_X86_VECTORS

#include <immintrin.h>

#include <array>

namespace velquarin {
namespace {

std::uint64_t bitsOf(__m128i lanes) { return static_cast<std::uint16_t>(_mm_movemask_epi8(lanes)); }

__m128i equalTo(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }

// Bytes from `low` to `high`: their distance above `low` is at most high - low.
__m128i within(__m128i bytes, char low, char high) {
  const __m128i above = _mm_sub_epi8(bytes, _mm_set1_epi8(low));
  const __m128i past = _mm_subs_epu8(above, _mm_set1_epi8(static_cast<char>(high - low)));
  return _mm_cmpeq_epi8(past, _mm_setzero_si128());
}

}  // namespace

// SSE2 has no byte lookup, so the classes are ranges: printable ASCII but for
// " < > [ \ ] ^ ` { | }.
BlockClasses classifySse2(const char* block) {
  BlockClasses classes;
  for (std::size_t part = 0; part < kBlockSize / 16; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    const __m128i excluded =
        _mm_or_si128(_mm_or_si128(within(bytes, '[', '^'), within(bytes, '{', '}')),
                     _mm_or_si128(_mm_or_si128(equalTo(bytes, '"'), equalTo(bytes, '<')),
                                  _mm_or_si128(equalTo(bytes, '>'), equalTo(bytes, '`'))));
    const __m128i uri = _mm_andnot_si128(excluded, within(bytes, '!', '~'));
    const __m128i hex = _mm_or_si128(within(bytes, '0', '9'),
                                     within(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'f'));
    const __m128i highHex = _mm_and_si128(hex, _mm_cmpgt_epi8(bytes, _mm_set1_epi8('7')));
    const std::size_t shift = 16 * part;
    classes.notUri |= (~bitsOf(uri) & 0xFFFFU) << shift;
    classes.hex |= bitsOf(hex) << shift;
    classes.highHex |= bitsOf(highHex) << shift;
    for (const Delimiter& delimiter : kDelimiters) {
      classes.*delimiter.member |= bitsOf(equalTo(bytes, delimiter.c)) << shift;
    }
  }
  return classes;
}

namespace {

VELQUARIN_TARGET_AVX2 std::uint64_t bitsOf(__m256i lanes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
}

VELQUARIN_TARGET_AVX2 __m256i equalTo(__m256i bytes, char c) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
}

VELQUARIN_TARGET_AVX2 __m256i nibbleTable(const std::array<std::uint8_t, 16>& table) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

VELQUARIN_TARGET_AVX2 __m256i hasNoneOf(__m256i classBits, std::uint8_t bits) {
  return _mm256_cmpeq_epi8(_mm256_and_si256(classBits, _mm256_set1_epi8(static_cast<char>(bits))),
                           _mm256_setzero_si256());
}

// Where output byte k finds its high (digit 1) or low (digit 2) hex digit within the 16 bytes of
// sixteen escapes that start at `base`; 0x80, which makes PSHUFB write a zero, where it does not.
constexpr std::array<std::uint8_t, 16> digitGather(unsigned digit, unsigned base) {
  std::array<std::uint8_t, 16> gather{};
  for (unsigned k = 0; k < gather.size(); ++k) {
    const unsigned at = 3 * k + digit;
    gather[k] = at >= base && at < base + 16 ? static_cast<std::uint8_t>(at - base) : 0x80;
  }
  return gather;
}

VELQUARIN_TARGET_AVX2 __m128i load(const std::array<std::uint8_t, 16>& bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

// One hex digit of each of the sixteen escapes that start at `escapes`, gathered from their three
// 16-byte parts.
VELQUARIN_TARGET_AVX2 __m128i gatherDigits(const char* escapes, unsigned digit) {
  __m128i digits = _mm_setzero_si128();
  for (unsigned part = 0; part < 3; ++part) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(escapes + std::size_t{16} * part));
    digits = _mm_or_si128(digits, _mm_shuffle_epi8(bytes, load(digitGather(digit, 16 * part))));
  }
  return digits;
}

// As hexDigitValue() does it, byte by byte: the low nibble, and 9 more for a letter.
VELQUARIN_TARGET_AVX2 __m128i hexValues(__m128i digits) {
  const __m128i isLetter = _mm_and_si128(_mm_srli_epi16(digits, 6), _mm_set1_epi8(1));
  const __m128i nine = _mm_add_epi8(_mm_slli_epi16(isLetter, 3), isLetter);
  return _mm_add_epi8(_mm_and_si128(digits, _mm_set1_epi8(0x0F)), nine);
}

}  // namespace

VELQUARIN_TARGET_AVX2 void decodeSixteenEscapesAvx2(const char* escapes, char* out) {
  const __m128i high = hexValues(gatherDigits(escapes, 1));
  const __m128i low = hexValues(gatherDigits(escapes, 2));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_slli_epi16(high, 4), low));
}

VELQUARIN_TARGET_AVX2 BlockClasses classifyAvx2(const char* block) {
  const __m256i lowTable = nibbleTable(kNibbleTables.low);
  const __m256i highTable = nibbleTable(kNibbleTables.high);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  BlockClasses classes;
  for (std::size_t part = 0; part < kBlockSize / 32; ++part) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * part));
    const __m256i lows = _mm256_and_si256(bytes, nibble);
    const __m256i highs = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    const __m256i classBits = _mm256_and_si256(_mm256_shuffle_epi8(lowTable, lows),
                                               _mm256_shuffle_epi8(highTable, highs));
    const __m256i notHex = hasNoneOf(classBits, kHexBits);
    const __m256i highHex =
        _mm256_andnot_si256(notHex, _mm256_cmpgt_epi8(bytes, _mm256_set1_epi8('7')));
    const std::size_t shift = 32 * part;
    classes.notUri |= (~bitsOf(hasNoneOf(classBits, kNotUriBits)) & 0xFFFFFFFFU) << shift;
    classes.hex |= (~bitsOf(notHex) & 0xFFFFFFFFU) << shift;
    classes.highHex |= bitsOf(highHex) << shift;
    for (const Delimiter& delimiter : kDelimiters) {
      classes.*delimiter.member |= bitsOf(equalTo(bytes, delimiter.c)) << shift;
    }
  }
  return classes;
}

TextScan scanSse2(std::string_view text, PositionIndex* index) {
  return scanBlocks<classifySse2>(text, index);
}

VELQUARIN_TARGET_AVX2 TextScan scanAvx2(std::string_view text, PositionIndex* index) {
  return scanBlocks<classifyAvx2>(text, index);
}

}  // namespace velquarin

#endif
