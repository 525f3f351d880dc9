#pragma once

// Tarballs written byte by byte, so that a test or a benchmark can make exactly the archive whose
// reading it checks (a link, a folder, a header that lies about its size).

#include <cstddef>
#include <string>
#include <vector>

namespace velquarin::testing {

struct TarMember {
  std::string name;
  char type = '0';  // '0' a file, '2' a symbolic link, '5' a folder
  std::string contents;
  std::string linkTarget;
};

inline std::string tarOctal(std::size_t value, std::size_t width) {
  std::string digits(width - 1, '0');
  for (std::size_t i = width - 1; i > 0 && value > 0; --i, value /= 8) {
    digits[i - 1] = static_cast<char>('0' + value % 8);
  }
  return digits + '\0';
}

// A ustar header; `size` is what it says of the contents that follow.
inline std::string tarHeader(const TarMember& member, std::size_t size) {
  std::string header(512, '\0');
  header.replace(0, member.name.size(), member.name);
  header.replace(100, 8, tarOctal(0755, 8));
  header.replace(108, 8, tarOctal(0, 8));
  header.replace(116, 8, tarOctal(0, 8));
  header.replace(124, 12, tarOctal(size, 12));
  header.replace(136, 12, tarOctal(0, 12));
  header[156] = member.type;
  header.replace(157, member.linkTarget.size(), member.linkTarget);
  header.replace(257, 6, std::string("ustar\0", 6));
  header.replace(263, 2, "00");
  header.replace(148, 8, std::string(8, ' '));
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  header.replace(148, 8, tarOctal(sum, 7) + ' ');
  return header;
}

// The members with their contents, each padded to a block, and the two empty blocks that end it.
inline std::string tarOf(const std::vector<TarMember>& members) {
  std::string tar;
  for (const TarMember& member : members) {
    tar += tarHeader(member, member.contents.size()) + member.contents;
    tar.resize((tar.size() + 511) / 512 * 512, '\0');
  }
  return tar + std::string(1024, '\0');
}

}  // namespace velquarin::testing
