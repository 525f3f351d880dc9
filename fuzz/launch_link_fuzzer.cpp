// libFuzzer target: every input is a launch link, and also the decoded target of one. Besides
// the sanitizers' findings, any fault the oracle reports (a broken invariant of an accepted
// target, curl reading an accepted target otherwise than uriparser, or a disagreement with
// uriparser that no strict reading of ours explains) aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link_oracle.hpp"

namespace {

void check(std::string_view link) {
  if (const auto fault = velquarin::oracle::checkLaunchLink(link)) {
    (void)std::fprintf(stderr, "launch link fault: %s\n  link: %s\n", fault->c_str(),
                       velquarin::oracle::printable(link).c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);
  // Mutations of a whole link seldom survive to the target's rules; as a target they all do.
  check(velquarin::oracle::linkCarrying(input));
  return 0;
}
