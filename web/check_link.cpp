// The launcher's link check as the page calls it: velquarin_check_link, and for the page's message
// on a target refused for its characters, velquarin_first_refused_character. The page writes the
// bytes into memory it takes with the module's malloc, and reads the verdict back from the words
// below; wasm32 pointers and sizes are 32 bits, little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "validation/byte_classes.hpp"
#include "validation/launch_link.hpp"

namespace {

struct PageVerdict {
  std::uint32_t accepted;
  const char* target;
  std::size_t targetLength;
  const char* rule;
  std::size_t ruleLength;
  const char* reason;
  std::size_t reasonLength;
};
static_assert(sizeof(PageVerdict) == 7 * 4, "the page reads seven 32-bit words");

// The strings of the last verdict, valid until the next call; a page runs one call at a time.
velquarin::LaunchVerdict lastVerdict;
std::string lastReason;
PageVerdict lastPage{};

}  // namespace

extern "C" __attribute__((export_name("velquarin_check_link"))) const PageVerdict*
velquarin_check_link(const char* link, std::size_t length) {
  lastVerdict = velquarin::validateLaunchLink(std::string_view(link, length));
  lastReason = velquarin::linkRuleDescription(lastVerdict.refusedBy);
  const std::string_view rule = velquarin::linkRuleName(lastVerdict.refusedBy);
  lastPage = PageVerdict{
      .accepted = lastVerdict.accepted ? 1U : 0U,
      .target = lastVerdict.target.data(),
      .targetLength = lastVerdict.target.size(),
      .rule = rule.data(),
      .ruleLength = rule.size(),
      .reason = lastReason.data(),
      .reasonLength = lastReason.size(),
  };
  return &lastPage;
}

// Where a target breaks the rule on its characters: its first byte that no URI holds, the "%" of an
// escape without two hex digits, or a second "#"; the length when it breaks none. The scheme, host
// and port in front of the part the rule reads hold only URI characters, so the whole target is
// read.
extern "C" __attribute__((export_name("velquarin_first_refused_character"))) std::size_t
velquarin_first_refused_character(const char* text, std::size_t length) {
  const std::string_view target(text, length);
  bool sawHash = false;
  for (std::size_t at = 0; at < target.size(); ++at) {
    const auto c = static_cast<unsigned char>(target[at]);
    if (!velquarin::isUriCharacter(c)) return at;
    if (c == '%' && (target.size() - at < 3 ||
                     !velquarin::isHexDigit(static_cast<unsigned char>(target[at + 1])) ||
                     !velquarin::isHexDigit(static_cast<unsigned char>(target[at + 2])))) {
      return at;
    }
    if (c == '#') {
      if (sawHash) return at;
      sawHash = true;
    }
  }
  return target.size();
}
