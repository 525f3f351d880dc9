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

// The delimiters with a class of their own, each beside its member.
struct Delimiter {
  char c;
  std::uint64_t BlockClasses::*member;
};
inline constexpr std::array<Delimiter, 5> kDelimiters = {{{'%', &BlockClasses::percent},
                                                          {'&', &BlockClasses::ampersand},
                                                          {'=', &BlockClasses::equals},
                                                          {'#', &BlockClasses::hash},
                                                          {'?', &BlockClasses::question}}};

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

// Each byte's classes as one bit apiece: "no URI character", hex digit, high hex digit, then
// the delimiters in their order.
constexpr std::array<std::uint8_t, 256> makeClassBits() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 0; c < table.size(); ++c) {
    const auto byte = static_cast<unsigned char>(c);
    std::array<bool, 3 + kDelimiters.size()> classes = {!isUriCharacter(byte), isHexDigit(byte),
                                                        isHighHexDigit(byte)};
    for (std::size_t k = 0; k < kDelimiters.size(); ++k) {
      classes[3 + k] = byte == static_cast<unsigned char>(kDelimiters[k].c);
    }
    for (unsigned k = 0; k < classes.size(); ++k) {
      if (classes[k]) table[c] = static_cast<std::uint8_t>(table[c] | (1U << k));
    }
  }
  return table;
}

inline constexpr std::array<std::uint8_t, 256> kClassBits = makeClassBits();
inline constexpr std::uint8_t kNotUriClassBit = 1U << 0U;
inline constexpr std::uint8_t kHexClassBit = 1U << 1U;
inline constexpr std::uint8_t kPercentClassBit = 1U << 3U;
inline constexpr std::uint8_t kHashClassBit = 1U << 6U;
inline constexpr std::uint8_t kQuestionClassBit = 1U << 7U;
static_assert(kDelimiters[0].c == '%' && kDelimiters[3].c == '#' && kDelimiters[4].c == '?');

// An 8x8 matrix of bits transposed, row i in byte i: byte k of the result holds bit k of every
// byte of `rows`, byte i's at bit i (the three swaps of Hacker's Delight, 7-3).
constexpr std::uint64_t transposedBits(std::uint64_t rows) {
  std::uint64_t t = (rows ^ (rows >> 7U)) & 0x00AA00AA00AA00AAU;
  rows ^= t ^ (t << 7U);
  t = (rows ^ (rows >> 14U)) & 0x0000CCCC0000CCCCU;
  rows ^= t ^ (t << 14U);
  t = (rows ^ (rows >> 28U)) & 0x00000000F0F0F0F0U;
  rows ^= t ^ (t << 28U);
  return rows;
}

// The 8x8 matrix of bytes in eight words transposed the same way: byte g of word k of the result
// is byte k of word g.
constexpr std::array<std::uint64_t, 8> transposedBytes(std::array<std::uint64_t, 8> rows) {
  constexpr std::array<std::uint64_t, 3> kMasks = {0x00FF00FF00FF00FFU, 0x0000FFFF0000FFFFU,
                                                   0x00000000FFFFFFFFU};
  for (unsigned step = 0; step < kMasks.size(); ++step) {
    const unsigned distance = 1U << step;  // rows apart, and bytes apart within them
    for (unsigned row = 0; row < rows.size(); ++row) {
      if ((row & distance) != 0) continue;
      const std::uint64_t t = ((rows[row] >> (8 * distance)) ^ rows[row + distance]) & kMasks[step];
      rows[row + distance] ^= t;
      rows[row] ^= t << (8 * distance);
    }
  }
  return rows;
}

// The reference classification: each byte's classes from a table, eight bytes' worth turned
// into eight bits of each class at once. Bytes are put together one by one, so byte order does
// not matter.
inline BlockClasses classifyScalar(const char* block) {
  std::array<std::uint64_t, 8> groups{};
  for (std::size_t group = 0; group < groups.size(); ++group) {
    std::uint64_t rows = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      rows |= std::uint64_t{kClassBits[static_cast<unsigned char>(block[8 * group + i])]}
              << (8 * i);
    }
    groups[group] = transposedBits(rows);
  }
  const std::array<std::uint64_t, 8> masks = transposedBytes(groups);
  BlockClasses classes{.notUri = masks[0], .hex = masks[1], .highHex = masks[2]};
  for (std::size_t k = 0; k < kDelimiters.size(); ++k) {
    classes.*kDelimiters[k].member = masks[3 + k];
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
