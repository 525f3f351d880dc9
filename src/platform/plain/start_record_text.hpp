#pragma once

#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>

namespace velquarin {

// The text of the record of the last projector started (Linux, Windows): a line of numbers
// separated by blanks, the first the target's digest in hexadecimal, the others in decimal.

// What the record keeps of its target instead of the address, which may carry a session:
// FNV-1a, 64 bits.
inline std::uint64_t targetDigest(std::string_view target) {
  constexpr std::uint64_t kOffset = 14695981039346656037ULL;
  constexpr std::uint64_t kPrime = 1099511628211ULL;
  std::uint64_t digest = kOffset;
  for (const char c : target) {
    digest ^= static_cast<unsigned char>(c);
    digest *= kPrime;
  }
  return digest;
}

// Reads as many numbers as `numbers` holds; false unless all of them are there.
inline bool readRecordNumbers(std::string_view text, std::span<std::uint64_t> numbers) {
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    while (at != end && *at == ' ') ++at;
    const std::from_chars_result read = std::from_chars(at, end, numbers[i], i == 0 ? 16 : 10);
    if (read.ec != std::errc() || read.ptr == at) return false;
    at = read.ptr;
  }
  return true;
}

}  // namespace velquarin
