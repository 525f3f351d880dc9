// The scan's byte classification with NEON, which every arm64 processor has, 16 bytes at a time.
#include "validation/vector_scans.hpp"

#if VELQUARIN_NEON

#include <arm_neon.h>

#include <array>

namespace velquarin {
namespace {

using Lanes = std::array<uint8x16_t, kBlockSize / 16>;

// Each lane's weight within its half: adding neighbours three times over packs the 64 lanes'
// top bits into a 64-bit mask, lane i at bit i.
std::uint64_t bitsOf(const Lanes& lanes) {
  // Lanes must be all ones or all zeros, so that the AND leaves either the whole weight or
  // nothing.
  constexpr std::array<std::uint8_t, 16> kWeights = {1, 2, 4, 8, 16, 32, 64, 128,
                                                     1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t weights = vld1q_u8(kWeights.data());
  // A pairwise add puts the first operand's sums in the low half, which keeps lane order. Eight
  // neighbouring weights are distinct bits adding up to at most 255, so nothing carries. Lane 10
  // alone leaves 4 in byte 10, then in bytes 5, 2 and 1: 4 << 8 is bit 10.
  const uint8x16_t first = vpaddq_u8(vandq_u8(lanes[0], weights), vandq_u8(lanes[1], weights));
  const uint8x16_t second = vpaddq_u8(vandq_u8(lanes[2], weights), vandq_u8(lanes[3], weights));
  const uint8x16_t quarters = vpaddq_u8(first, second);
  // Adding `quarters` to itself repeats the eight final sums in both halves, so the low 64 bits
  // hold them all.
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quarters, quarters)), 0);
}

template <typename Classify>
std::uint64_t bitsOf(const Lanes& bytes, Classify classify) {
  Lanes lanes{};
  for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i] = classify(bytes[i]);
  return bitsOf(lanes);
}

// A class bit survives only if the tables for both nibbles have it: 0x2F looks up low[15] and
// high[2]. Both indexes stay within 0 to 15, as the table lookup yields zero beyond that.
uint8x16_t classBitsOf(uint8x16_t bytes) {
  const uint8x16_t lows = vandq_u8(bytes, vdupq_n_u8(0x0F));
  const uint8x16_t highs = vshrq_n_u8(bytes, 4);
  return vandq_u8(vqtbl1q_u8(vld1q_u8(kNibbleTables.low.data()), lows),
                  vqtbl1q_u8(vld1q_u8(kNibbleTables.high.data()), highs));
}

// The test fills a lane with ones if any of kHexBits is set, the form bitsOf() needs.
uint8x16_t isHex(uint8x16_t bytes) { return vtstq_u8(classBitsOf(bytes), vdupq_n_u8(kHexBits)); }

}  // namespace

// Reads kBlockSize bytes whatever they hold, so the caller must have a full block readable.
VELQUARIN_ALWAYS_INLINE BlockClasses classesOfNeon(const char* block) {
  Lanes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = vld1q_u8(reinterpret_cast<const std::uint8_t*>(block) + 16 * i);
  }
  BlockClasses classes;
  classes.notUri =
      bitsOf(bytes, [](uint8x16_t b) { return vtstq_u8(classBitsOf(b), vdupq_n_u8(kNotUriBits)); });
  classes.hex = bitsOf(bytes, isHex);
  // The digits 8, 9 and the letters of either case sort above '7' in ASCII. As an escape's first
  // digit they give a byte of 0x80 or more, as in "%C3".
  classes.highHex =
      bitsOf(bytes, [](uint8x16_t b) { return vandq_u8(isHex(b), vcgtq_u8(b, vdupq_n_u8('7'))); });
  for (const Delimiter& delimiter : kDelimiters) {
    // Each table row pairs a character with the mask field it fills, through a pointer to member.
    const uint8x16_t wanted = vdupq_n_u8(static_cast<std::uint8_t>(delimiter.c));
    classes.*delimiter.member =
        bitsOf(bytes, [wanted](uint8x16_t b) { return vceqq_u8(b, wanted); });
  }
  return classes;
}

BlockClasses classifyNeon(const char* block) { return classesOfNeon(block); }

VELQUARIN_DEFINE_SCAN(scanNeon, , classesOfNeon)

}  // namespace velquarin

#endif
