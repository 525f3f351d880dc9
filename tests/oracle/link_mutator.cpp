/*
 * Turns a link text into a slightly changed one and reads the dictionary whose tokens may go into
 * it. mutate draws the number of changes, then changeOnce draws a position and a kind for each.
 * All draws go through below to one shared generator, so a result depends on the seed and on the
 * calls made before it; adding, dropping or reordering a draw shifts what follows.
 */
#include "link_mutator.hpp"

#include <fstream>
#include <optional>
#include <utility>

namespace velquarin::oracle {
namespace {

using namespace std::string_view_literals;

// Bytes that sit on a rule's edge somewhere; random bytes alone would seldom hit them.
constexpr std::string_view kEdgeBytes =
    "%@:/\\.#?&=[]-_~+; \t\r\n\"<>^`{|}\0\x7f\x80\xc3\xff"
    "0123459Aa"sv;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The token between the first and the last quote of a dictionary line; none for a malformed one.
std::optional<std::string> dictionaryToken(std::string_view line) {
  const std::size_t open = line.find('"');
  const std::size_t close = line.rfind('"');
  // With only one quote on the line both searches stop at the same place, which the <= turns down.
  // An empty token "" has close at open + 1 and passes.
  if (open == std::string_view::npos || close <= open) return std::nullopt;
  const std::string_view quoted = line.substr(open + 1, close - open - 1);
  std::string token;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 1 == quoted.size()) {
      token += quoted[i];
      continue;
    }
    const char escaped = quoted[++i];
    // Here i is on the x, so the digits lie at i + 1 and i + 2: \x41 gives 4 * 16 + 1 = 65, the
    // letter A. An x without two hex digits takes the other branch and stays a plain x.
    if (escaped == 'x' && i + 2 < quoted.size() && hexValue(quoted[i + 1]) >= 0 &&
        hexValue(quoted[i + 2]) >= 0) {
      token += static_cast<char>(hexValue(quoted[i + 1]) * 16 + hexValue(quoted[i + 2]));
      i += 2;
    } else {
      token += escaped;
    }
  }
  return token;
}

}  // namespace

LinkMutator::LinkMutator(std::uint64_t seed, std::vector<std::string> tokens)
    : random_(seed), tokens_(std::move(tokens)) {}

std::size_t LinkMutator::below(std::size_t bound) {
  // A plain remainder: the distributions of <random> may differ between standard libraries.
  return static_cast<std::size_t>(random_() % bound);
}

std::string LinkMutator::mutate(std::string text, std::string_view donor) {
  const std::size_t changes = 1 + below(4);
  for (std::size_t i = 0; i < changes; ++i) changeOnce(text, donor);
  return text;
}

void LinkMutator::changeOnce(std::string& text, std::string_view donor) {
  const std::size_t at = below(text.size() + 1);  // a position, the end included
  const bool atByte = at < text.size();
  switch (below(9)) {
    case 0:
      // The emptiness test also keeps a bound of 0 from below, where it would divide by zero.
      if (!tokens_.empty()) text.insert(at, tokens_[below(tokens_.size())]);
      break;
    case 1:
      if (atByte && !tokens_.empty()) text.replace(at, 1, tokens_[below(tokens_.size())]);
      break;
    case 2:
      // erase accepts a position equal to the size and cuts the count at the end of the text, so
      // no atByte test is needed.
      text.erase(at, 1 + below(8));
      break;
    case 3:
      if (atByte) text[at] = kEdgeBytes[below(kEdgeBytes.size())];
      break;
    case 4:
      if (atByte) text[at] = static_cast<char>(below(256));
      break;
    case 5:
      if (atByte) {  // one byte written as an escape, as a careful or a tricky sender would
        constexpr std::string_view kHex = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(text[at]);
        text.replace(at, 1, {'%', kHex[byte >> 4U], kHex[byte & 0x0FU]});
      }
      break;
    case 6:
      if (atByte) text.insert(at, text.substr(at, 1 + below(16)));
      break;
    case 7:
      if (atByte && text[at] >= 'a' && text[at] <= 'z') {
        text[at] = static_cast<char>(text[at] - 'a' + 'A');
      } else if (atByte && text[at] >= 'A' && text[at] <= 'Z') {
        text[at] = static_cast<char>(text[at] - 'A' + 'a');
      }
      break;
    default:
      if (!donor.empty()) {
        // Drawn in its own statement because the length depends on it; from stays below
        // donor.size(), so at least one byte is left to copy.
        const std::size_t from = below(donor.size());
        text.insert(at, donor.substr(from, 1 + below(donor.size() - from)));
      }
      break;
  }
}

std::vector<std::string> readDictionary(const std::string& path) {
  std::vector<std::string> tokens;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line.front() == '#') continue;
    if (auto token = dictionaryToken(line)) tokens.push_back(std::move(*token));
  }
  return tokens;
}

}  // namespace velquarin::oracle
