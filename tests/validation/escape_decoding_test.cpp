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

// Decodes text[from, to) on every path, as the plain decoder does.
void expectDecodedAlike(const std::string& text, const PositionIndex& index, std::size_t from,
                        std::size_t to, const std::string& what) {
  const auto expected = percentDecode(std::string_view(text).substr(from, to - from));
  ASSERT_TRUE(expected) << what;
  for (const ScanPath path : availableScanPaths()) {
    EXPECT_EQ(decodeEscapes(text, index, from, to, expected->size(), path), *expected)
        << nameOf(path) << ", " << what;
  }
}

// Runs of escapes of every length around sixteen, the most a vector path decodes at once, at
// every offset against the blocks, between plain runs; the whole text and a part that starts and
// ends inside the plain runs.
TEST(DecodeEscapes, EveryPathDecodesRunsOfEscapesAnywhereAlike) {
  unsigned byte = 0;
  for (std::size_t offset = 0; offset < 70; ++offset) {
    for (std::size_t escapes = 0; escapes <= 40; ++escapes) {
      std::string text = std::string(offset, 'p');
      for (std::size_t i = 0; i < escapes; ++i, byte = (byte + 37) % 256) text += escaped(byte);
      text += "tail" + escaped(byte) + "z";
      PositionIndex index;
      ASSERT_TRUE(scanText(text, ScanPath::kScalar, &index).wellFormed) << text;
      const std::string what =
          std::to_string(escapes) + " escapes after " + std::to_string(offset) + " bytes";
      expectDecodedAlike(text, index, 0, text.size(), what);
      expectDecodedAlike(text, index, offset / 2, text.size() - 4, what + ", a part");
    }
  }
}

// Lone escapes with every gap up to 20 plain bytes between them, moved across the 16- and 32-byte
// windows the vector paths decode, each text decoded up to every place between escapes: where the
// text goes on after the part and where the part ends the text, shorter than a window or not.
TEST(DecodeEscapes, EveryPathDecodesLoneEscapesAnywhereAlike) {
  unsigned byte = 1;
  for (std::size_t gap = 0; gap <= 20; ++gap) {
    for (std::size_t offset = 0; offset < 34; ++offset) {
      std::string text(offset, 'p');
      while (text.size() < 80) {
        text += escaped(byte) + std::string(gap, 'q');
        byte = (byte + 97) % 256;
      }
      PositionIndex index;
      ASSERT_TRUE(scanText(text, ScanPath::kScalar, &index).wellFormed) << text;
      for (std::size_t to = offset; to <= text.size(); ++to) {
        // Not inside an escape.
        if ((to >= 1 && text[to - 1] == '%') || (to >= 2 && text[to - 2] == '%')) continue;
        const std::string what = "gap " + std::to_string(gap) + ", offset " +
                                 std::to_string(offset) + ", up to " + std::to_string(to);
        expectDecodedAlike(text, index, offset, to, what);
        const std::string ending = text.substr(0, to);
        PositionIndex endingIndex;
        ASSERT_TRUE(scanText(ending, ScanPath::kScalar, &endingIndex).wellFormed);
        expectDecodedAlike(ending, endingIndex, offset, to, what + ", the text's end");
      }
    }
  }
}

}  // namespace
}  // namespace velquarin
