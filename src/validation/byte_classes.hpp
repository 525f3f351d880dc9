#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velquarin {

// The scan classifies a text 64 bytes at a time.
inline constexpr std::size_t kBlockSize = 64;

// The classes of byte that the link rules tell apart, one bit per byte of a block (bit i for
// byte i) for each.
struct BlockClasses {
  std::uint64_t notUri = 0;   // no character of a URI after its scheme, not even as a delimiter
  std::uint64_t hex = 0;      // 0-9 A-F a-f
  std::uint64_t highHex = 0;  // 8-9 A-F a-f: an escape that starts with one is a byte past ASCII
  std::uint64_t percent = 0;
  std::uint64_t ampersand = 0;
  std::uint64_t equals = 0;
  std::uint64_t hash = 0;
  std::uint64_t question = 0;

  bool operator==(const BlockClasses&) const = default;
};

// RFC 3986: unreserved characters, sub-delimiters, the delimiters a URI uses after its scheme,
// and "%" for escapes. Everything else (space, controls, quotes, backslash, brackets, any byte past
// ASCII) can stand nowhere there.
constexpr bool isUriCharacter(unsigned char c) {
  constexpr std::string_view kMarks = "-._~!$&'()*+,;=:@/?#%";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

constexpr bool isHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr bool isHighHexDigit(unsigned char c) { return isHexDigit(c) && c > '7'; }

// The value of a hex digit, which the caller has checked to be one.
constexpr unsigned hexDigitValue(char digit) {
  const auto c = static_cast<unsigned char>(digit);
  return (c & 0x0FU) + 9U * (c >> 6U);  // letters have bit 6 set, and A and a end in 1
}

inline constexpr unsigned kNotUriFlag = 1U << 0U;
inline constexpr unsigned kHexFlag = 1U << 1U;
inline constexpr unsigned kHighHexFlag = 1U << 2U;

constexpr std::array<std::uint8_t, 256> makeByteFlags() {
  std::array<std::uint8_t, 256> flags{};
  for (unsigned c = 0; c < flags.size(); ++c) {
    const auto byte = static_cast<unsigned char>(c);
    flags[c] = static_cast<std::uint8_t>((isUriCharacter(byte) ? 0U : kNotUriFlag) |
                                         (isHexDigit(byte) ? kHexFlag : 0U) |
                                         (isHighHexDigit(byte) ? kHighHexFlag : 0U));
  }
  return flags;
}

inline constexpr std::array<std::uint8_t, 256> kByteFlags = makeByteFlags();

// The reference classification, a byte at a time.
inline BlockClasses classifyScalar(const char* block) {
  BlockClasses classes;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    const char c = block[i];
    const unsigned flags = kByteFlags[static_cast<unsigned char>(c)];
    const auto bitIf = [i](bool set) { return std::uint64_t{set} << i; };
    classes.notUri |= bitIf((flags & kNotUriFlag) != 0);
    classes.hex |= bitIf((flags & kHexFlag) != 0);
    classes.highHex |= bitIf((flags & kHighHexFlag) != 0);
    classes.percent |= bitIf(c == '%');
    classes.ampersand |= bitIf(c == '&');
    classes.equals |= bitIf(c == '=');
    classes.hash |= bitIf(c == '#');
    classes.question |= bitIf(c == '?');
  }
  return classes;
}

// For the vector paths that look bytes up in a 16-entry table: a byte has a class bit when both
// the entry for its low nibble and the entry for its high nibble have it. A class takes one bit
// for each set of low nibbles that some high nibbles share: "no URI character" needs six (bits
// 0-5), hex digits two (bits 6-7, digits and letters).
struct NibbleTables {
  std::array<std::uint8_t, 16> low{};
  std::array<std::uint8_t, 16> high{};
};

inline constexpr std::uint8_t kNotUriBits = 0x3F;
inline constexpr std::uint8_t kHexBits = 0xC0;

template <typename InClass>
constexpr bool addNibbleClass(NibbleTables& tables, InClass inClass, unsigned firstBit,
                              unsigned bitCount) {
  std::array<std::uint16_t, 16> lowsOfHigh{};
  for (unsigned c = 0; c < 256; ++c) {
    if (inClass(static_cast<unsigned char>(c))) {
      lowsOfHigh[c >> 4U] = static_cast<std::uint16_t>(lowsOfHigh[c >> 4U] | (1U << (c & 15U)));
    }
  }
  std::array<std::uint16_t, 8> groupLows{};
  unsigned groups = 0;
  for (unsigned high = 0; high < 16; ++high) {
    if (lowsOfHigh[high] == 0) continue;
    unsigned group = 0;
    while (group < groups && groupLows[group] != lowsOfHigh[high]) ++group;
    if (group == groups) {
      if (groups == bitCount) return false;
      groupLows[groups++] = lowsOfHigh[high];
    }
    const auto bit = static_cast<std::uint8_t>(1U << (firstBit + group));
    tables.high[high] |= bit;
    for (unsigned low = 0; low < 16; ++low) {
      if ((lowsOfHigh[high] >> low) & 1U) tables.low[low] |= bit;
    }
  }
  return true;
}

constexpr NibbleTables makeNibbleTables() {
  NibbleTables tables;
  const bool fits = addNibbleClass(
                        tables, [](unsigned char c) { return !isUriCharacter(c); }, 0, 6) &&
                    addNibbleClass(tables, isHexDigit, 6, 2);
  if (!fits) tables.low.fill(0xFF);  // fails the check below
  return tables;
}

inline constexpr NibbleTables kNibbleTables = makeNibbleTables();

constexpr bool nibbleTablesClassifyEveryByte() {
  for (unsigned c = 0; c < 256; ++c) {
    const auto bits =
        static_cast<std::uint8_t>(kNibbleTables.low[c & 15U] & kNibbleTables.high[c >> 4U]);
    const auto byte = static_cast<unsigned char>(c);
    if (((bits & kNotUriBits) != 0) != !isUriCharacter(byte)) return false;
    if (((bits & kHexBits) != 0) != isHexDigit(byte)) return false;
  }
  return true;
}
static_assert(nibbleTablesClassifyEveryByte());

}  // namespace velquarin
