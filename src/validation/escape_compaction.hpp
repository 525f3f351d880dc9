#pragma once

// What the vector decoders share: a 16-byte window of text in which each escape becomes one byte,
// the byte at its second hex digit, and every other byte of it is dropped. A shuffle then packs
// the bytes that stay together, eight lanes at a time: for each set of lanes that stay (one bit
// per lane), where each of them is, in order. PSHUFB and NEON's TBL both write a zero for an index
// of 0x80 and more, which fills the rest.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "validation/text_scan.hpp"

namespace velquarin {

struct LaneGather {
  std::array<std::uint8_t, 8> lanes{};
};

// `first` is where the eight lanes start in the window: 0 for its low half, 8 for its high one.
constexpr std::array<LaneGather, 256> makeLaneGathers(unsigned first) {
  std::array<LaneGather, 256> gathers{};
  for (unsigned kept = 0; kept < gathers.size(); ++kept) {
    unsigned next = 0;
    for (unsigned lane = 0; lane < 8; ++lane) {
      if (((kept >> lane) & 1U) != 0) {
        gathers[kept].lanes[next++] = static_cast<std::uint8_t>(first + lane);
      }
    }
    while (next < 8) gathers[kept].lanes[next++] = 0x80;
  }
  return gathers;
}

inline constexpr std::array<LaneGather, 256> kLowLaneGathers = makeLaneGathers(0);
inline constexpr std::array<LaneGather, 256> kHighLaneGathers = makeLaneGathers(8);

// How many lanes stay of each set; a table, as the SSSE3 and NEON paths cannot assume POPCNT.
constexpr std::array<std::uint8_t, 256> makeLaneCounts() {
  std::array<std::uint8_t, 256> counts{};
  for (unsigned kept = 0; kept < counts.size(); ++kept) {
    counts[kept] = static_cast<std::uint8_t>(std::popcount(kept));
  }
  return counts;
}

inline constexpr std::array<std::uint8_t, 256> kLaneCounts = makeLaneCounts();

// Which of a window's `lanes` lanes stay, from where its "%" stand and where those of the 16
// lanes before it stood: an escape's "%" and first digit go, its second digit becomes the byte.
constexpr std::uint32_t keptLanes(std::uint32_t percents, std::uint32_t percentsBefore,
                                  unsigned lanes) {
  const std::uint32_t all = lanes == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << lanes) - 1;
  return ~(percents | (percents << 1U) | (percentsBefore >> 15U)) & all;
}

// Sixteen escapes in a row, 48 bytes, are decoded at once where a window starts on them: where its
// "%" lanes (`percentBits`) hold "%" in lanes 0, 3 and 6, no escape of the window before is still
// open, and the index has a "%" every third byte from `at` on for 48 bytes.
constexpr bool mayStartRun(std::uint32_t percentBits, std::uint32_t percentBitsBefore) {
  return (percentBits & 0x1FFU) == 0x49U && (percentBitsBefore >> 14U) == 0;
}

inline bool startsSixteenEscapes(const PositionIndex& index, std::size_t at) {
  constexpr std::uint64_t kSixteenEscapes = 0x249249249249;
  constexpr std::uint64_t kSixteenEscapesMask = (std::uint64_t{1} << 48U) - 1;
  return (index.bitsFrom(&PositionIndex::Block::percent, at) & kSixteenEscapesMask) ==
         kSixteenEscapes;
}

}  // namespace velquarin
