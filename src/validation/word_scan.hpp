#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace velquarin {

// How many of the eight bytes of `word` come, in memory order, before the first one equal to
// `byte`; 8 when none is. `order` is the byte order `word` was loaded in.
constexpr std::size_t bytesBefore(std::uint64_t word, unsigned char byte,
                                  std::endian order = std::endian::native) {
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FU;
  const std::uint64_t zeroAtMatch = word ^ (kOnes * byte);
  // The high bit of every zero byte and of no other. The shorter (x - kOnes) & ~x lets a borrow
  // mark the byte above a zero byte; on a big-endian machine that byte comes first in memory.
  const std::uint64_t marks = ~(((zeroAtMatch & kLowBits) + kLowBits) | zeroAtMatch | kLowBits);
  const int bits = order == std::endian::little ? std::countr_zero(marks) : std::countl_zero(marks);
  return static_cast<std::size_t>(bits) / 8;
}

}  // namespace velquarin
