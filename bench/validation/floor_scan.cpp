/*
 * Times the least work a check of a launch link needs: one pass that classifies bytes in blocks of
 * 64, then one pass that decodes the value in windows of 16. The scan must come first, since the
 * decode trusts its escapes to be well formed and takes the size of its output from their count.
 * Both passes read lookup tables built once, on first use. Two versions, for SSSE3 and AVX2, come
 * from one macro; on processors other than x86 the functions report that there is no floor.
 */
#include "floor_scan.hpp"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velquarin::bench {
namespace {

// The value is taken to run from here to the end of the link, as it does in the bench links.
constexpr std::string_view kValueStart = "?target=";

// Bit 0: no URI character (after a URI's scheme); bit 1: hex digit. A byte is in a class when the
// entries of both its nibbles have the bit; the tables are built from the classes themselves.
bool isUriCharacter(unsigned c) {
  // "%" passes as a character here; whether two hex digits follow it is checked separately with
  // the masks.
  constexpr std::string_view kMarks = "-._~!$&'()*+,;=:@/?#%";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c < 128 && kMarks.find(static_cast<char>(c)) != std::string_view::npos);
}

bool isHex(unsigned c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Each class a bit per distinct set of low nibbles that some high nibbles share (at most 8 in all).
struct Tables {
  // Indexed by a byte's low and high nibble; the AND of the two entries gives the byte's class
  // bits. For "4" (0x34), high[3] is 0x44 and low[4] is 0xC1, which leaves 0x40, a hex bit and no
  // notUri bit.
  std::array<std::uint8_t, 16> low{};
  std::array<std::uint8_t, 16> high{};
  // The bits that belong to each class: a byte is in the class when its looked-up entry has at
  // least one of them. They come out as 0x3F here and 0xC0 for `hex`.
  std::uint8_t notUri = 0;
  std::uint8_t hex = 0;
};

// Adds one class to the tables, starting at `nextBit` and moving it past the bits used. The two
// classes need six and two bits, which fills the byte exactly; a change to either class that needs
// one more would lose the ninth bit in the casts.
template <typename InClass>
void addClass(Tables& tables, InClass inClass, unsigned& nextBit, std::uint8_t& classBits) {
  // One 16-bit set per high nibble, with bit n set when the byte with low nibble n is in the
  // class. For hex digits, entry 3 holds 0 to 9, and entries 4 and 6 both hold 1 to 6.
  std::array<std::uint16_t, 16> lowsOfHigh{};
  for (unsigned c = 0; c < 256; ++c) {
    if (inClass(c)) {
      lowsOfHigh[c >> 4U] = static_cast<std::uint16_t>(lowsOfHigh[c >> 4U] | 1U << (c & 15U));
    }
  }
  std::vector<std::uint16_t> groups;
  for (unsigned high = 0; high < 16; ++high) {
    if (lowsOfHigh[high] == 0) continue;
    std::size_t group = 0;
    while (group < groups.size() && groups[group] != lowsOfHigh[high]) ++group;
    // High nibbles share a bit only when their sets are equal. Sharing it between different sets
    // would let the low nibble of one match the high nibble of the other and put wrong bytes in
    // the class.
    if (group == groups.size()) groups.push_back(lowsOfHigh[high]);
    const auto bit = static_cast<std::uint8_t>(1U << (nextBit + group));
    tables.high[high] |= bit;
    for (unsigned low = 0; low < 16; ++low) {
      if ((lowsOfHigh[high] >> low) & 1U) tables.low[low] |= bit;
    }
  }
  for (std::size_t group = 0; group < groups.size(); ++group) {
    classBits = static_cast<std::uint8_t>(classBits | 1U << (nextBit + group));
  }
  nextBit += static_cast<unsigned>(groups.size());
}

const Tables& tables() {
  static const Tables built = [] {
    Tables t;
    unsigned nextBit = 0;
    // Both calls share `nextBit`, so the classes get separate bits and one lookup answers for
    // both.
    addClass(
        t, [](unsigned c) { return !isUriCharacter(c); }, nextBit, t.notUri);
    addClass(t, isHex, nextBit, t.hex);
    return t;
  }();
  return built;
}

// The kept lanes of eight, in order, then 0x80s; and how many there are.
struct Gathers {
  // Indexed by the mask of kept lanes in one half of a window. For the mask 0b101, low starts 0,
  // 2, high starts 8, 10, and count is 2.
  std::array<std::array<std::uint8_t, 8>, 256> low{};
  std::array<std::array<std::uint8_t, 8>, 256> high{};
  std::array<std::uint8_t, 256> count{};
};

const Gathers& gathers() {
  static const Gathers built = [] {
    Gathers g;
    for (unsigned kept = 0; kept < 256; ++kept) {
      unsigned next = 0;
      for (unsigned lane = 0; lane < 8; ++lane) {
        if (((kept >> lane) & 1U) != 0) {
          g.low[kept][next] = static_cast<std::uint8_t>(lane);
          g.high[kept][next++] = static_cast<std::uint8_t>(8 + lane);
        }
      }
      g.count[kept] = static_cast<std::uint8_t>(next);
      // PSHUFB writes a zero for an index with its top bit set, so the unused places become zero
      // bytes.
      for (; next < 8; ++next) g.low[kept][next] = g.high[kept][next] = 0x80;
    }
    return g;
  }();
  return built;
}

// The target attribute permits these intrinsics without building the whole program for the
// instruction set. A caller must have at least the same set for the inlining to work; AVX2
// includes SSSE3, so the AVX2 floor can use the SSSE3 decoder.
#define VELQUARIN_FLOOR_SSSE3 __attribute__((target("ssse3"), always_inline)) inline
#define VELQUARIN_FLOOR_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline

VELQUARIN_FLOOR_SSSE3 std::uint64_t bitsOf(__m128i lanes) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(lanes));
}

VELQUARIN_FLOOR_SSSE3 std::uint64_t bitsWith(__m128i classes, std::uint8_t classBits) {
  const __m128i none = _mm_cmpeq_epi8(
      _mm_and_si128(classes, _mm_set1_epi8(static_cast<char>(classBits))), _mm_setzero_si128());
  // Inverting sets the bits above the 16 lanes too; without the mask they would spill into the
  // later parts once the caller shifts the result.
  return ~bitsOf(none) & 0xFFFFU;
}

VELQUARIN_FLOOR_AVX2 std::uint64_t bitsOf(__m256i lanes) {
  // The intrinsic returns an int, negative when lane 31 is set. Going through 32 unsigned bits
  // stops the sign from filling the upper half of the word.
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
}

VELQUARIN_FLOOR_AVX2 std::uint64_t bitsWith(__m256i classes, std::uint8_t classBits) {
  const __m256i none =
      _mm256_cmpeq_epi8(_mm256_and_si256(classes, _mm256_set1_epi8(static_cast<char>(classBits))),
                        _mm256_setzero_si256());
  return ~bitsOf(none) & 0xFFFFFFFFU;
}

// The masks of one block of 64 bytes.
struct Masks {
  // Bit n of each mask stands for byte n of the block, so neighbouring bytes can be compared by
  // shifting.
  std::uint64_t notUri;
  std::uint64_t hex;
  std::uint64_t percent;
  std::uint64_t ampersand;
  std::uint64_t equals;
};

VELQUARIN_FLOOR_SSSE3 Masks masksSsse3(const char* block, const Tables& t) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.low.data()));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.high.data()));
  Masks masks{};
  for (std::size_t part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    // The low nibble is masked first because a byte of 0x80 or more would otherwise make PSHUFB
    // return zero. The shift works on 16-bit lanes and pulls in bits of the neighbouring byte,
    // which the second mask removes.
    const __m128i classes = _mm_and_si128(
        _mm_shuffle_epi8(low, _mm_and_si128(bytes, _mm_set1_epi8(0x0F))),
        _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F))));
    masks.notUri |= bitsWith(classes, t.notUri) << (16 * part);
    masks.hex |= bitsWith(classes, t.hex) << (16 * part);
    masks.percent |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('%'))) << (16 * part);
    masks.ampersand |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&'))) << (16 * part);
    masks.equals |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('='))) << (16 * part);
  }
  return masks;
}

VELQUARIN_FLOOR_AVX2 Masks masksAvx2(const char* block, const Tables& t) {
  // The 256-bit shuffle looks up within each 128-bit half separately, so both halves need their
  // own copy of the table.
  const __m256i low =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.low.data())));
  const __m256i high =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.high.data())));
  Masks masks{};
  for (std::size_t part = 0; part < 2; ++part) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * part));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i classes = _mm256_and_si256(
        _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble)),
        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
    masks.notUri |= bitsWith(classes, t.notUri) << (32 * part);
    masks.hex |= bitsWith(classes, t.hex) << (32 * part);
    masks.percent |= bitsOf(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('%'))) << (32 * part);
    masks.ampersand |= bitsOf(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('&'))) << (32 * part);
    masks.equals |= bitsOf(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('='))) << (32 * part);
  }
  return masks;
}

// Where the escapes and item delimiters stand, a word per block for each, as an index takes them.
struct Index {
  std::vector<Masks> blocks;
  // Three bytes become one for each escape, so the decoded value is shorter than the written one
  // by twice this number.
  std::size_t escapes = 0;
};

// One 16-byte window: each escape's byte at its second digit, the rest of the escape dropped,
// and what stays packed together.
template <bool kPopcnt>
VELQUARIN_FLOOR_SSSE3 char* decodeWindow(__m128i bytes, __m128i& valuesBefore,
                                         __m128i& percentsBefore, std::uint32_t& bitsBefore,
                                         char* out, const Gathers& g) {
  const __m128i percents = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('%'));
  const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(percents));
  // Drops each "%" and the digit after it, and keeps the second digit's lane to hold the decoded
  // byte. The last term drops lane 0 when the window before ended in "%".
  const std::uint32_t kept = ~(bits | bits << 1U | bitsBefore >> 15U) & 0xFFFFU;
  // The low nibble is the value of a digit, and letters of either case need 9 more: "F" is 0x46,
  // so 6 + 9 = 15. Other bytes get meaningless values, which the merge ignores.
  const __m128i values =
      _mm_add_epi8(_mm_and_si128(bytes, _mm_set1_epi8(0x0F)),
                   _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('9')), _mm_set1_epi8(9)));
  // Moves each value up one lane, so that the first digit meets the second, and into the high
  // nibble. Lane 0 takes the last value of the window before, for an escape that crosses the edge.
  const __m128i first = _mm_and_si128(_mm_slli_epi16(_mm_alignr_epi8(values, valuesBefore, 15), 4),
                                      _mm_set1_epi8(static_cast<char>(0xF0)));
  // Marks the lanes two past a "%", which are the second digits. In "%2F" that lane gets 0x20 |
  // 0x0F = 0x2F.
  const __m128i second = _mm_alignr_epi8(percents, percentsBefore, 14);
  const __m128i merged = _mm_or_si128(_mm_and_si128(second, _mm_or_si128(first, values)),
                                      _mm_andnot_si128(second, bytes));
  const __m128i gather = _mm_unpacklo_epi64(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g.low[kept & 0xFFU].data())),
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g.high[kept >> 8U].data())));
  const __m128i packed = _mm_shuffle_epi8(merged, gather);
  const std::size_t lowKept =
      kPopcnt ? static_cast<std::size_t>(std::popcount(kept & 0xFFU)) : g.count[kept & 0xFFU];
  const std::size_t highKept =
      kPopcnt ? static_cast<std::size_t>(std::popcount(kept >> 8U)) : g.count[kept >> 8U];
  // Stores all 16 bytes, then puts the upper half again right after the kept bytes of the lower
  // one. Up to 16 bytes from `out` are written however few are kept, so the buffer needs that much
  // room past the result.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + lowKept), _mm_unpackhi_epi64(packed, packed));
  // The next window needs these for an escape begun in this one, so windows must be decoded in
  // order and without gaps.
  valuesBefore = values;
  percentsBefore = percents;
  bitsBefore = bits;
  return out + lowKept + highKept;
}

// Needs a text whose escapes the scan has accepted, and a `from` that is not inside one, because
// the carried state starts as if no escape were open.
template <bool kPopcnt>
VELQUARIN_FLOOR_SSSE3 void decode(std::string_view text, std::size_t from, char* out) {
  const Gathers& g = gathers();
  __m128i values = _mm_setzero_si128();
  __m128i percents = _mm_setzero_si128();
  std::uint32_t bits = 0;
  std::size_t at = from;
  for (; text.size() - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    out = decodeWindow<kPopcnt>(bytes, values, percents, bits, out, g);
  }
  if (at < text.size()) {
    // A copy filled up with zeros avoids reading past the text. The zeros are decoded as ordinary
    // bytes, land after the value's end and go when the caller trims the 16 spare bytes.
    std::array<char, 16> last{};
    std::memcpy(last.data(), text.data() + at, text.size() - at);
    decodeWindow<kPopcnt>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last.data())), values,
                          percents, bits, out, g);
  }
}

// Each floor is a function of its own instruction set, which the scan and the decode are inlined
// into: the text's index, or nothing when a byte or an escape is out of place, then the decode of
// the target's value, whose length the index tells.
#define VELQUARIN_DEFINE_FLOOR(name, attributes, masksOf, kPopcnt)                                \
  attributes std::optional<std::string> name(std::string_view link) {                             \
    const std::size_t start = link.find(kValueStart);                                             \
    if (start == std::string_view::npos) return std::nullopt;                                     \
    const std::string_view rest = link.substr(start);                                             \
    const Tables& t = tables();                                                                   \
    Index index;                                                                                  \
    index.blocks.resize((rest.size() + 63) / 64);                                                 \
    std::uint64_t open = 0;                                                                       \
    for (std::size_t at = 0, block = 0; at < rest.size(); at += 64, ++block) {                    \
      std::array<char, 64> last{};                                                                \
      const char* bytes = rest.data() + at;                                                       \
      const std::size_t length = std::min<std::size_t>(64, rest.size() - at);                     \
      if (length < 64) bytes = static_cast<const char*>(std::memcpy(last.data(), bytes, length)); \
      const Masks masks = masksOf(bytes, t);                                                      \
      const std::uint64_t inText =                                                                \
          length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;                    \
      const std::uint64_t digits =                                                                \
          (masks.percent << 1U | open >> 63U) | (masks.percent << 2U | open >> 62U);              \
      if ((masks.notUri & inText) != 0 || (digits & ~masks.hex) != 0) return std::nullopt;        \
      open = masks.percent;                                                                       \
      index.blocks[block] = masks;                                                                \
      index.escapes += static_cast<std::size_t>(std::popcount(masks.percent));                    \
    }                                                                                             \
    if ((open >> 62U) != 0) return std::nullopt;                                                  \
    const std::size_t from = kValueStart.size();                                                  \
    std::string decoded(rest.size() - from - 2 * index.escapes + 16, '\0');                       \
    decode<kPopcnt>(rest, from, decoded.data());                                                  \
    decoded.resize(decoded.size() - 16);                                                          \
    return decoded;                                                                               \
  }

// `open` carries the percent mask between blocks: a "%" at bit 62 asks for hex digits at bit 63
// and at bit 0 of the next block. In a short last block the zero padding is not hex, so a cut
// escape fails there; the test after the loop catches one cut at the end of a full block. The
// table counts kept bytes for SSSE3, which does not include POPCNT.
VELQUARIN_DEFINE_FLOOR(floorSsse3, __attribute__((target("ssse3"))), masksSsse3, false)
VELQUARIN_DEFINE_FLOOR(floorAvx2, __attribute__((target("avx2,bmi,bmi2,popcnt"))), masksAvx2, true)

}  // namespace

bool hasFloor(ScanPath path) { return path == ScanPath::kSsse3 || path == ScanPath::kAvx2; }

// Every path but kAvx2 goes to the SSSE3 version, so ask hasFloor() first.
std::optional<std::string> floorDecodedTarget(std::string_view link, ScanPath path) {
  return path == ScanPath::kAvx2 ? floorAvx2(link) : floorSsse3(link);
}

}  // namespace velquarin::bench

#else

namespace velquarin::bench {

bool hasFloor(ScanPath /*path*/) { return false; }

// With no floor for any path, an empty result here says nothing about the link.
std::optional<std::string> floorDecodedTarget(std::string_view /*link*/, ScanPath /*path*/) {
  return std::nullopt;
}

}  // namespace velquarin::bench

#endif
