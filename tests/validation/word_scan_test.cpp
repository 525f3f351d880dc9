#include "validation/word_scan.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

namespace velquarin {
namespace {

using Bytes = std::array<unsigned char, 8>;

// The value a load of `bytes` gives on a machine of the given byte order, whichever this one is.
std::uint64_t loaded(const Bytes& bytes, std::endian order) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t shift = order == std::endian::little ? 8 * i : 8 * (7 - i);
    word |= std::uint64_t{bytes[i]} << shift;
  }
  return word;
}

// Every byte value in front of the "%" at every position, in both byte orders: a byte one below
// "%" ("$") in front of it is what a borrow between bytes gets wrong on a big-endian machine.
TEST(WordScan, FindsTheFirstMatchInEitherByteOrder) {
  for (const std::endian order : {std::endian::little, std::endian::big}) {
    const char* name = order == std::endian::little ? "little-endian" : "big-endian";
    for (std::size_t at = 0; at < 8; ++at) {
      for (unsigned other = 0; other < 256; ++other) {
        if (other == '%') continue;
        Bytes bytes{};
        bytes.fill(static_cast<unsigned char>(other));
        bytes[at] = '%';
        EXPECT_EQ(bytesBefore(loaded(bytes, order), '%', order), at)
            << name << ", byte " << other << " around a % at " << at;
        bytes.back() = '%';  // a later match changes nothing
        EXPECT_EQ(bytesBefore(loaded(bytes, order), '%', order), at) << name;
      }
    }
    const Bytes plain = {'$', '$', 'a', '&', 0x00, 0xFF, 0x24, 0x26};
    EXPECT_EQ(bytesBefore(loaded(plain, order), '%', order), 8U) << name << ", no % at all";
  }
}

}  // namespace
}  // namespace velquarin
