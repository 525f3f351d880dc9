#include "validation/escape_decoding.hpp"

#include <gtest/gtest.h>

#include <string>

#include "validation/percent_decoding.hpp"

namespace velquarin {
namespace {

std::string escaped(unsigned byte) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  const std::string_view lowerHex = "0123456789abcdef";
  // Upper and lower case digits in turn, as a sender may mix them.
  const std::string_view digits = byte % 2 == 0 ? kHex : lowerHex;
  return {'%', digits[byte >> 4U], digits[byte & 0x0FU]};
}

// Runs of escapes of every length around sixteen, the most a vector path decodes at once, at
// every offset against the blocks, between plain runs; every path must decode them as the plain
// decoder does.
TEST(DecodeEscapes, EveryPathDecodesRunsOfEscapesAnywhereAlike) {
  unsigned byte = 0;
  for (std::size_t offset = 0; offset < 70; ++offset) {
    for (std::size_t escapes = 0; escapes <= 40; ++escapes) {
      std::string text = std::string(offset, 'p');
      for (std::size_t i = 0; i < escapes; ++i, byte = (byte + 37) % 256) text += escaped(byte);
      text += "tail" + escaped(byte) + "z";
      const auto expected = percentDecode(text);
      ASSERT_TRUE(expected);
      PositionIndex index;
      ASSERT_TRUE(scanText(text, ScanPath::kScalar, &index).wellFormed) << text;
      for (const ScanPath path : availableScanPaths()) {
        EXPECT_EQ(decodeEscapes(text, index, 0, text.size(), expected->size(), path), *expected)
            << nameOf(path) << ", " << escapes << " escapes after " << offset << " bytes";
        // And a part that starts and ends inside the runs.
        const std::size_t from = offset / 2;
        const std::size_t to = text.size() - 4;
        const auto part = percentDecode(text.substr(from, to - from));
        ASSERT_TRUE(part);
        EXPECT_EQ(decodeEscapes(text, index, from, to, part->size(), path), *part)
            << nameOf(path) << ", part of " << escapes << " escapes after " << offset << " bytes";
      }
    }
  }
}

}  // namespace
}  // namespace velquarin
