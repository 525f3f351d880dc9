#include "validation/percent_decoding.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "validation/word_scan.hpp"

namespace velquarin {
namespace {

constexpr std::uint8_t kNotHex = 0xFF;

constexpr std::array<std::uint8_t, 256> makeHexValues() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotHex);
  for (std::size_t i = 0; i < 10; ++i) values['0' + i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 0; i < 6; ++i) {
    values['a' + i] = static_cast<std::uint8_t>(10 + i);
    values['A' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return values;
}

constexpr std::array<std::uint8_t, 256> kHexValues = makeHexValues();

// The byte of the escape that starts at `escape` ("%XX"), or -1; `end` bounds the text.
int escapedByte(const char* escape, const char* end) {
  if (end - escape < 3) return -1;
  const std::uint8_t high = kHexValues[static_cast<unsigned char>(escape[1])];
  const std::uint8_t low = kHexValues[static_cast<unsigned char>(escape[2])];
  return (high == kNotHex || low == kNotHex) ? -1 : high * 16 + low;
}

// Hands each byte that `encoded` stands for to `take(byte, escaped)` until `take` refuses one.
// False when it did, or when an escape is malformed; builds no string.
template <typename Take>
bool forEachDecodedByte(std::string_view encoded, Take take) {
  const char* in = encoded.data();
  const char* const end = in + encoded.size();
  while (in != end) {
    const bool escaped = *in == '%';
    int byte = static_cast<unsigned char>(*in);
    if (escaped) {
      byte = escapedByte(in, end);
      if (byte < 0) return false;
      in += 3;
    } else {
      ++in;
    }
    if (!take(static_cast<unsigned char>(byte), escaped)) return false;
  }
  return true;
}

// RFC 3986, 2.3.
bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

constexpr std::uint64_t kHighBits = 0x8080808080808080U;

// Whether the eight bytes at `bytes` are all ASCII.
bool isAsciiWord(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return (word & kHighBits) == 0;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view encoded) {
  // Decoding never lengthens the text, so one buffer of the encoded size takes it all, and `out`
  // never runs ahead of `in`: a whole word stored at `out` stays inside the buffer.
  std::string decoded(encoded.size(), '\0');
  char* out = decoded.data();
  const char* in = encoded.data();
  const char* const end = in + encoded.size();
  while (in != end) {
    if (*in == '%') {
      const int byte = escapedByte(in, end);
      if (byte < 0) return std::nullopt;
      *out++ = static_cast<char>(byte);
      in += 3;
    } else if (end - in >= 8) {
      // Plain bytes go a word at a time, up to the next "%"; what was stored past it is
      // overwritten next.
      std::uint64_t word = 0;
      std::memcpy(&word, in, sizeof word);
      std::memcpy(out, &word, sizeof word);
      const std::size_t run = bytesBefore(word, '%');
      in += run;
      out += run;
    } else {
      *out++ = *in++;
    }
  }
  decoded.resize(static_cast<std::size_t>(out - decoded.data()));
  return decoded;
}

bool percentDecodesTo(std::string_view encoded, std::string_view expected) {
  std::size_t matched = 0;
  return forEachDecodedByte(encoded,
                            [&](unsigned char byte, bool /*escaped*/) {
                              return matched < expected.size() &&
                                     static_cast<char>(byte) == expected[matched++];
                            }) &&
         matched == expected.size();
}

bool decodesToPrintableAscii(std::string_view encoded) {
  return forEachDecodedByte(
      encoded, [](unsigned char byte, bool /*escaped*/) { return byte >= 0x20 && byte <= 0x7E; });
}

bool phpReadsNameAs(std::string_view encoded, std::string_view expected) {
  std::size_t matched = 0;
  bool leading = true;
  bool differs = false;
  bool ended = false;
  const bool wellFormed = forEachDecodedByte(encoded, [&](unsigned char byte, bool escaped) {
    char c = (byte == '+' && !escaped) ? ' ' : static_cast<char>(byte);
    if (leading && c == ' ') return true;
    leading = false;
    if (c == '[' || c == '\0') {
      ended = true;
      return false;
    }
    if (c == ' ' || c == '.') c = '_';
    differs = matched == expected.size() || c != expected[matched];
    ++matched;
    return !differs;
  });
  return (wellFormed || ended) && !differs && matched == expected.size();
}

bool equalsAfterUnreservedDecoding(std::string_view encoded, std::string_view expected) {
  std::size_t matched = 0;
  return forEachDecodedByte(encoded,
                            [&](unsigned char byte, bool escaped) {
                              return (!escaped || isUnreserved(byte)) &&
                                     matched < expected.size() &&
                                     static_cast<char>(byte) == expected[matched++];
                            }) &&
         matched == expected.size();
}

bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes.size() - i >= 8 && isAsciiWord(bytes.data() + i)) {
      i += 8;
      continue;
    }
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    // Bounds of the second byte; they exclude overlong forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

std::size_t utf16Length(std::string_view validUtf8) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < validUtf8.size()) {
    if (validUtf8.size() - i >= 8 && isAsciiWord(validUtf8.data() + i)) {
      units += 8;
      i += 8;
      continue;
    }
    // One unit for each character's first byte, and a second for a four-byte (non-BMP) character.
    const auto byte = static_cast<unsigned char>(validUtf8[i++]);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

}  // namespace velquarin
