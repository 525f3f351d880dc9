// The launcher's link check as the page calls it: one export, velquarin_check_link. The page writes
// the link's bytes into memory it takes with the module's malloc, and reads the verdict back from
// the words below; wasm32 pointers and sizes are 32 bits, little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
