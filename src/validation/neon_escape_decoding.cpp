// The decode of escapes with NEON's table lookup, 16 bytes of text at a time, as the x86 byte
// shuffle does it, and sixteen escapes in a row at once (see escape_compaction.hpp).
#include "validation/vector_scans.hpp"

#if VELQUARIN_NEON

#include <arm_neon.h>

#include <array>
#include <cstring>

#include "validation/escape_compaction.hpp"

namespace velquarin {
namespace {

// As hexDigitValue() does it: the low nibble, and 9 more for a letter.
uint8x16_t hexValues(uint8x16_t digits) {
  return vaddq_u8(vandq_u8(digits, vdupq_n_u8(0x0F)),
                  vmulq_u8(vshrq_n_u8(digits, 6), vdupq_n_u8(9)));
}

// One bit per lane, lane i at bit i, of lanes that are all ones or all zeros.
std::uint32_t bitsOf(uint8x16_t lanes) {
  constexpr std::array<std::uint8_t, 16> kWeights = {1, 2, 4, 8, 16, 32, 64, 128,
                                                     1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t weighted = vandq_u8(lanes, vld1q_u8(kWeights.data()));
  const uint8x8_t halves = vpadd_u8(vget_low_u8(weighted), vget_high_u8(weighted));
  const uint8x8_t quarters = vpadd_u8(halves, halves);
  return vget_lane_u16(vreinterpret_u16_u8(vpadd_u8(quarters, quarters)), 0);
}

// Sixteen escapes in a row, loaded three ways apart: their "%", their first and their second
// digits.
void decodeSixteenEscapes(const char* escapes, char* out) {
  const uint8x16x3_t parts = vld3q_u8(reinterpret_cast<const std::uint8_t*>(escapes));
  const uint8x16_t bytes =
      vorrq_u8(vshlq_n_u8(hexValues(parts.val[1]), 4), hexValues(parts.val[2]));
  vst1q_u8(reinterpret_cast<std::uint8_t*>(out), bytes);
}

}  // namespace

void decodeEscapesNeon(std::string_view text, const PositionIndex& index, std::size_t from,
                       std::size_t to, char* out) {
  const uint8x16_t percent = vdupq_n_u8('%');
  uint8x16_t valuesBefore = vdupq_n_u8(0);
  uint8x16_t percentsBefore = vdupq_n_u8(0);
  std::uint32_t percentBitsBefore = 0;
  std::size_t at = from;
  while (at < to) {
    std::array<std::uint8_t, 16> last{};
    const auto* window = reinterpret_cast<const std::uint8_t*>(text.data() + at);
    if (text.size() - at < 16) {
      std::memcpy(last.data(), window, text.size() - at);  // a load must not read past the text
      window = last.data();
    }
    const uint8x16_t bytes = vld1q_u8(window);
    const uint8x16_t percents = vceqq_u8(bytes, percent);
    const std::uint32_t percentBits = bitsOf(percents);
    if (mayStartRun(percentBits, percentBitsBefore) && to - at >= 48 &&
        startsSixteenEscapes(index, at)) {
      do {
        decodeSixteenEscapes(text.data() + at, out);
        out += 16;
        at += 48;
      } while (to - at >= 48 && startsSixteenEscapes(index, at));
      valuesBefore = percentsBefore = vdupq_n_u8(0);  // nothing is left open
      percentBitsBefore = 0;
      continue;
    }
    const std::uint32_t kept = keptLanes(percentBits, percentBitsBefore, 16);
    const uint8x16_t values = hexValues(bytes);
    const uint8x16_t firstDigits = vextq_u8(valuesBefore, values, 15);
    const uint8x16_t secondDigits = vextq_u8(percentsBefore, percents, 14);
    const uint8x16_t decoded = vorrq_u8(vshlq_n_u8(firstDigits, 4), values);
    const uint8x16_t merged = vbslq_u8(secondDigits, decoded, bytes);
    const uint8x16_t gather = vcombine_u8(vld1_u8(kLowLaneGathers[kept & 0xFFU].lanes.data()),
                                          vld1_u8(kHighLaneGathers[kept >> 8U].lanes.data()));
    const uint8x16_t packed = vqtbl1q_u8(merged, gather);
    const std::size_t lowKept = kLaneCounts[kept & 0xFFU];
    vst1q_u8(reinterpret_cast<std::uint8_t*>(out), packed);
    vst1_u8(reinterpret_cast<std::uint8_t*>(out + lowKept), vget_high_u8(packed));
    out += lowKept + kLaneCounts[kept >> 8U];
    valuesBefore = values;
    percentsBefore = percents;
    percentBitsBefore = percentBits;
    at += 16;
  }
}

}  // namespace velquarin

#endif
