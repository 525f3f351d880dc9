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

// Plain runs are copied eight bytes at a time; escapes before, inside, across and right after
// such a word, and at the very end, must come out as they do one byte at a time.
TEST(PercentDecode, EscapesAnywhereAroundWholeWords) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abcdefgh", "abcdefgh"},
      {"abcdefghijklmnopq", "abcdefghijklmnopq"},
      {"%41bcdefghij", "Abcdefghij"},
      {"abcdefg%41", "abcdefgA"},
      {"abcdefgh%41", "abcdefghA"},
      {"abcdefghijklmno%41", "abcdefghijklmnoA"},
      {"abc%41defghijk%42lmnopqrst%43", "abcAdefghijkBlmnopqrstC"},
      {"%41%42%43%44%45%46%47%48%49", "ABCDEFGHI"},
      {"abcdefghijklmnop%25%2541", "abcdefghijklmnop%%41"},
      {"abcdefgh%00ijklmnop", std::string("abcdefgh") + '\0' + "ijklmnop"},
  };
  for (const auto& [encoded, decoded] : cases) {
    EXPECT_EQ(percentDecode(encoded), decoded) << encoded;
  }
  for (const char* bad : {"abcdefghijklmno%", "abcdefghijklmn%4", "abcdefg%zzhijklmnop",
                          "abcdefghijklmnop%4g", "%41%42%43%44%45%46%47%4"}) {
    EXPECT_FALSE(percentDecode(bad)) << bad;
  }
}

TEST(PercentDecode, ComparesWithoutDecodingFirst) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"target", true},     {"%74arge%74", true}, {"%74%61%72%67%65%74", true},
      {"targe", false},                                               // shorter
      {"targets", false},                                             // longer
      {"target%00", false}, {"Target", false},    {"targe%", false},  // cut escape at the end
      {"target%", false},  // a whole match, then a cut escape
      {"tar%zzget", false}, {"", false},
  };
  for (const auto& [encoded, matches] : cases) {
    EXPECT_EQ(percentDecodesTo(encoded, "target"), matches) << encoded;
  }
  EXPECT_TRUE(percentDecodesTo("", ""));
  EXPECT_FALSE(percentDecodesTo("%41", ""));
}

TEST(PercentDecode, TellsPrintableAsciiFromEverythingElse) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"target", true},       {"", true},
      {"%20%7E", true},       {"a%2Fb%3D", true},
      {"%1F", false},         {"%7F", false},  // either side of the printable range
      {"target%00", false},   {"%EF%BB%BFtarget", false},
      {"t%C3%A1rget", false}, {"tar\x7Fget", false},
      {"\xC3\xA1", false},    {"target%", false},
      {"%zztarget", false},
  };
  for (const auto& [encoded, printable] : cases) {
    EXPECT_EQ(decodesToPrintableAscii(encoded), printable) << ::testing::PrintToString(encoded);
  }
}

// PHP's parse_str: "+" is a space, spaces in front are dropped, "." and inner spaces are "_", and
// a "[" (array syntax) or a NUL ends the name.
TEST(PercentDecode, ReadsItemNamesAsPhpDoes) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"target", true},
      {"+target", true},
      {"++target", true},
      {"%20target", true},
      {"%20+%20target", true},
      {"target%5B%5D", true},
      {"target%5Bx%5D", true},
      {"target%5B", true},
      {"+%74arget%5b.%20", true},
      {"target%00x", true},
      {"%2Btarget", false},
      {"target+", false},
      {"tar+get", false},
      {"tar.get", false},
      {".target", false},
      {"_target", false},
      {"targe%5Bt%5D", false},
      {"target%5D", false},
      {"%09target", false},
      {"Target", false},
      {"targets", false},
      {"%5Btarget", false},
      {"+", false},
      {"", false},
      {"+target%zz", false},
      {"%2", false},
  };
  for (const auto& [encoded, readAsTarget] : cases) {
    EXPECT_EQ(phpReadsNameAs(encoded, "target"), readAsTarget) << encoded;
  }
}

TEST(PercentDecode, DecodesOnlyUnreservedEscapesBeforeComparing) {
  EXPECT_TRUE(equalsAfterUnreservedDecoding("/%61/b%2Ec", "/a/b.c"));
  EXPECT_TRUE(equalsAfterUnreservedDecoding("%41%5a%30%39%2D%2E%5F%7E", "AZ09-._~"));
  EXPECT_TRUE(equalsAfterUnreservedDecoding("", ""));
  for (const char* differs : {"/a%2Fb.c", "/a%2fb.c", "%2Fa/b.c", "/a/b.c%00", "/a/b.", "/a/b.cd",
                              "/a/b.c%", "/a/b.%6", "/a/b.%zz"}) {
    EXPECT_FALSE(equalsAfterUnreservedDecoding(differs, "/a/b.c")) << differs;
  }
  // Every gen-delim and sub-delim, escaped, differs from itself.
  for (const char reserved : std::string_view(":/?#[]@!$&'()*+,;=")) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(reserved);
    const std::string escaped = {'%', kHex[byte >> 4U], kHex[byte & 0x0FU]};
    EXPECT_FALSE(equalsAfterUnreservedDecoding(escaped, std::string(1, reserved))) << escaped;
    EXPECT_TRUE(percentDecodesTo(escaped, std::string(1, reserved))) << escaped;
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
      // Past, across and after a run of eight ASCII bytes, which is checked as one word.
      {"12345678\xC3\xA3", true},
      {"1234567\xC3\xA3", true},
      {"1234567\xE2\x82\xAC"
       "12345678",
       true},
      {"12345678\xC3", false},
      {"1234567\xED\xA0\x80", false},
      {"1234567812345678\x80", false},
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
  // Runs of eight ASCII bytes are counted at once; characters before, across and after them not.
  EXPECT_EQ(utf16Length("abcdefgh\xF0\x9F\x98\x80ijklmnop"), 18U);
  EXPECT_EQ(utf16Length("abcdefg\xF0\x9F\x98\x80"), 9U);
  EXPECT_EQ(utf16Length("\xC3\xA3"
                        "abcdefgh"
                        "\xE2\x82\xAC"),
            10U);
}

}  // namespace
}  // namespace velquarin
