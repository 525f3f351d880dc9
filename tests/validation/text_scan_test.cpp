#include "validation/text_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace velquarin {

void PrintTo(const BlockClasses& classes, std::ostream* out) {
  *out << std::hex << "{notUri " << classes.notUri << ", hex " << classes.hex << ", highHex "
       << classes.highHex << ", % " << classes.percent << ", & " << classes.ampersand
       << ", = " << classes.equals << ", # " << classes.hash << ", ? " << classes.question << "}";
}

namespace {

// Every path but the scalar one, the reference.
std::vector<ScanPath> vectorPaths() {
  return {availableScanPaths().begin() + 1, availableScanPaths().end()};
}

// Over the 256 blocks every lane holds every byte value once, beside neighbours that change with
// it: a lane that a vector path reads from the wrong place, or classes that it mixes up, show.
TEST(ByteClasses, EveryPathClassifiesEveryByteInEveryLaneAsTheScalarOne) {
  for (const ScanPath path : vectorPaths()) {
    for (const unsigned stride : {1U, 7U}) {
      for (unsigned first = 0; first < 256; ++first) {
        std::array<char, kBlockSize> block{};
        for (std::size_t lane = 0; lane < block.size(); ++lane) {
          block[lane] = static_cast<char>((first + lane * stride) % 256);
        }
        EXPECT_EQ(classifyBlock(block.data(), path), classifyScalar(block.data()))
            << nameOf(path) << ", lane 0 holds " << first << ", stride " << stride;
      }
    }
  }
}

// Escapes (one of a byte past ASCII), items and "?" at places that move against the block
// boundaries as the length grows; an escape cut by the end becomes plain letters.
std::string wellFormedText(std::size_t length) {
  constexpr std::string_view kPattern = "a=%41&b%E9c?d=e&f%7e";
  std::string text;
  while (text.size() < length) text += kPattern;
  text.resize(length);
  if (length >= 1 && text[length - 1] == '%') text[length - 1] = 'x';
  if (length >= 2 && text[length - 2] == '%') text[length - 2] = 'y';
  return text;
}

// Scans the text on every vector path and holds each to the scalar one; false after a failure,
// which `what()` describes.
template <typename What>
bool scansAlike(const std::string& text, What what) {
  static const std::vector<ScanPath> paths = vectorPaths();
  PositionIndex expectedIndex;
  const TextScan expected = scanText(text, ScanPath::kScalar, &expectedIndex);
  for (const ScanPath path : paths) {
    PositionIndex index;
    const TextScan scan = scanText(text, path, &index);
    // After a failed scan the index says nothing.
    if (scan == expected && (!expected.wellFormed || index == expectedIndex)) continue;
    ADD_FAILURE() << nameOf(path) << " path: " << what();
    return false;
  }
  // Without an index a text shorter than a block is read a byte at a time, on every path.
  const auto& allPaths = availableScanPaths();
  // Not std::ranges: libc++ 14 has none of its algorithms.
  const auto differs = std::find_if(allPaths.begin(), allPaths.end(), [&](ScanPath path) {
    return scanText(text, path, nullptr) != expected;
  });
  if (differs == allPaths.end()) return true;
  ADD_FAILURE() << nameOf(*differs) << " path without an index: " << what();
  return false;
}

// Every byte value as the last byte of texts of every length up to two blocks and a bit, so at
// every offset of the last block, whole or not, and right behind the escapes that the pattern
// moves across the boundaries; every value filling texts of every length; and every value at every
// offset of the longest text.
TEST(TextScan, EveryPathScansEveryByteAtEveryOffsetAndLengthAlike) {
  constexpr std::size_t kLongest = 2 * kBlockSize + 2;
  for (std::size_t length = 0; length <= kLongest; ++length) {
    std::string text = wellFormedText(length);
    ASSERT_TRUE(scanText(text, ScanPath::kScalar, nullptr).wellFormed) << text;
    for (unsigned byte = 0; byte < 256; ++byte) {
      const auto what = [&](const char* where) {
        return [=] {
          return "length " + std::to_string(length) + ", byte " + std::to_string(byte) + where;
        };
      };
      ASSERT_TRUE(scansAlike(std::string(length, static_cast<char>(byte)), what(" throughout")));
      if (length == 0) continue;
      text.back() = static_cast<char>(byte);
      ASSERT_TRUE(scansAlike(text, what(" at the end")));
    }
  }
  std::string text = wellFormedText(kLongest);
  for (std::size_t at = 0; at < kLongest; ++at) {
    const char original = text[at];
    for (unsigned byte = 0; byte < 256; ++byte) {
      text[at] = static_cast<char>(byte);
      ASSERT_TRUE(scansAlike(
          text, [=] { return "byte " + std::to_string(byte) + " at " + std::to_string(at); }));
    }
    text[at] = original;
  }
}

struct ScanCase {
  std::string text;
  bool wellFormed;
  std::size_t firstQuestion;
  std::size_t firstHash;
};

TEST(TextScan, FindsWhatTheRulesAskFor) {
  const std::string pad(62, 'a');
  const std::vector<ScanCase> cases = {
      {"", true, kNowhere, kNowhere},
      {"/p/q?a=1&b?#f?", true, 4, 11},
      {"#f?", true, 2, 0},
      {"?" + pad + "%41%e9", true, 0, kNowhere},  // escapes across the first boundary
      {std::string(130, '?'), true, 0, kNowhere},
      {pad + "a#", true, kNowhere, 63},
      {"a#b#c", false, kNowhere, kNowhere},
      {pad + "#" + pad + "#", false, kNowhere, kNowhere},
      {"%", false, kNowhere, kNowhere},
      {"%4", false, kNowhere, kNowhere},
      {"%4g", false, kNowhere, kNowhere},
      {"%g4", false, kNowhere, kNowhere},
      {"%%41", false, kNowhere, kNowhere},
      {pad + "%", false, kNowhere, kNowhere},      // cut by the end of the last block
      {pad + "a%", false, kNowhere, kNowhere},     // at the end of a whole block
      {pad + "a%4", false, kNowhere, kNowhere},    // and across it
      {pad + "%4%41", false, kNowhere, kNowhere},  // another escape right behind
      {"a b", false, kNowhere, kNowhere},
      {"\"<>[\\]^`{|}", false, kNowhere, kNowhere},
      {std::string(1, '\0'), false, kNowhere, kNowhere},
      {"\x7F", false, kNowhere, kNowhere},
      {"\xC3\xA9", false, kNowhere, kNowhere},
  };
  for (const auto& c : cases) {
    const TextScan scan = scanText(c.text, ScanPath::kScalar, nullptr);
    EXPECT_EQ(scan.wellFormed, c.wellFormed) << ::testing::PrintToString(c.text);
    if (!c.wellFormed) continue;
    EXPECT_EQ(scan.firstQuestion, c.firstQuestion) << c.text;
    EXPECT_EQ(scan.firstHash, c.firstHash) << c.text;
  }
}

TEST(PositionIndex, FindsAndCountsAcrossBlocks) {
  // "&" at 1, 72 and 137; "%" at 73 and 134; "=" at 76; the escape of a byte past ASCII at 134.
  const std::string text = "a&" + std::string(70, 'b') + "&%41=" + std::string(57, 'c') + "%E9&";
  PositionIndex index;
  ASSERT_TRUE(scanText(text, ScanPath::kScalar, &index).wellFormed);
  using Block = PositionIndex::Block;
  EXPECT_EQ(index.next(&Block::ampersand, 0, text.size()), 1U);
  EXPECT_EQ(index.next(&Block::ampersand, 2, text.size()), 72U);
  EXPECT_EQ(index.next(&Block::ampersand, 73, text.size()), 137U);
  EXPECT_EQ(index.next(&Block::ampersand, 73, 137), 137U) << "none before the end: the end";
  EXPECT_EQ(index.next(&Block::ampersand, 5, 5), 5U);
  EXPECT_EQ(index.next(&Block::equals, 0, 76), 76U);
  EXPECT_EQ(index.next(&Block::equals, 0, 77), 76U);
  EXPECT_EQ(index.next(&Block::wideEscape, 0, text.size()), 135U) << "on its first hex digit";
  EXPECT_EQ(index.count(&Block::percent, 0, text.size()), 2U);
  EXPECT_EQ(index.count(&Block::percent, 74, 134), 0U);
  EXPECT_EQ(index.count(&Block::percent, 73, 135), 2U);
  EXPECT_EQ(index.count(&Block::ampersand, 1, 138), 3U);
  EXPECT_EQ(index.count(&Block::ampersand, 2, 137), 1U);
  EXPECT_EQ(index.count(&Block::ampersand, 64, 64), 0U);
}

// Every range of a text of five blocks with delimiters at irregular places, counted on every path
// with its own instructions as the scalar count does it.
TEST(PositionIndex, EveryPathCountsEveryRangeAlike) {
  std::string text;
  for (std::size_t i = 0; text.size() < 5 * kBlockSize; ++i) {
    text += std::string(i % 7, 'a') + (i % 3 == 0 ? "%41" : "&") + (i % 5 == 0 ? "=" : "");
  }
  PositionIndex index;
  ASSERT_TRUE(scanText(text, ScanPath::kScalar, &index).wellFormed);
  using Block = PositionIndex::Block;
  for (const PositionIndex::Kind kind : {&Block::percent, &Block::ampersand}) {
    for (std::size_t from = 0; from <= text.size(); from += 3) {
      for (std::size_t to = from; to <= text.size(); ++to) {
        const std::size_t expected = static_cast<std::size_t>(std::count(
            text.begin() + static_cast<std::ptrdiff_t>(from),
            text.begin() + static_cast<std::ptrdiff_t>(to), kind == &Block::percent ? '%' : '&'));
        for (const ScanPath path : availableScanPaths()) {
          ASSERT_EQ(index.count(kind, from, to, path), expected)
              << nameOf(path) << " path, [" << from << ", " << to << ")";
        }
      }
    }
  }
}

}  // namespace
}  // namespace velquarin
