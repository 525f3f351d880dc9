#pragma once

#include <cstdint>
#include <string_view>

namespace velquarin {

// What a record of a start keeps of its target instead of the address, which may carry a session:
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

}  // namespace velquarin
