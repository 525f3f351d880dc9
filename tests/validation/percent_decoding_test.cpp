#include "validation/percent_decoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquarin {
namespace {

TEST(PercentDecode, DecodesEachEscapeOnce) {
  EXPECT_EQ(percentDecode("a%41%2fb"), "aA/b");
  EXPECT_EQ(percentDecode("%2541"), "%41");
  EXPECT_EQ(percentDecode("a+b"), "a+b");
  EXPECT_EQ(percentDecode("%00"), std::string(1, '\0'));
  EXPECT_EQ(percentDecode(""), "");
  for (const char* bad : {"%", "%4", "a%zz", "%g0", "%0g", "%%41"}) {
    EXPECT_FALSE(percentDecode(bad)) << bad;
  }
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"plain", true},
      {"n\xC3\xA3o", true},         // two bytes
      {"\xE2\x82\xAC", true},       // three bytes
      {"\xF0\x9F\x98\x80", true},   // four bytes
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC0\xAF", false},          // overlong slash
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xF0\x80\x80\xAF", false},  // overlong, four bytes
      {"\xED\xA0\x80", false},      // high surrogate
      {"\xED\xBF\xBF", false},      // low surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false},  // lead byte out of range
      {"\xC3", false},              // truncated
      {"\xE2\x82", false},          // truncated
      {"\xF0\x9F\x98", false},      // truncated
      {"\x80", false},              // stray continuation
      {"\xC3\x28", false},          // continuation missing
      {"\xE2\x28\xA1", false},      // continuation missing
      {"\xFF", false},
  };
  for (const auto& [bytes, valid] : cases) {
    EXPECT_EQ(isValidUtf8(bytes), valid) << ::testing::PrintToString(bytes);
  }
}

TEST(Utf8, CountsUtf16Units) {
  EXPECT_EQ(utf16Length(""), 0U);
  EXPECT_EQ(utf16Length("abc"), 3U);
  EXPECT_EQ(utf16Length("n\xC3\xA3o"), 3U);
  EXPECT_EQ(utf16Length("\xE2\x82\xAC"), 1U);
  EXPECT_EQ(utf16Length("a\xF0\x9F\x98\x80"
                        "b"),
            4U);  // outside the BMP: a surrogate pair
}

}  // namespace
}  // namespace velquarin
