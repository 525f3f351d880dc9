// libFuzzer target: every input is a launch link, and also the decoded target of one. Besides
// the sanitizers' findings, any fault the oracle reports (a broken invariant of an accepted
// target, curl reading an accepted target otherwise than uriparser, a disagreement with uriparser
// that no strict reading of ours explains, or a scan path deciding otherwise than the others)
// aborts, and so does a vector scan of the input that finds anything other than the scalar one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link_oracle.hpp"
#include "validation/text_scan.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view input) {
  (void)std::fprintf(stderr, "%s\n  input: %s\n", what,
                     velquarin::oracle::printable(input).c_str());
  std::abort();
}

void check(std::string_view link) {
  if (const auto fault = velquarin::oracle::checkLaunchLink(link)) {
    fail(("launch link fault: " + *fault).c_str(), link);
  }
}

// Most inputs never reach the scan through the link rules; their bytes are scanned as they are.
void checkScans(std::string_view text) {
  using velquarin::ScanPath;
  velquarin::PositionIndex expectedIndex;
  const velquarin::TextScan expected = velquarin::scanText(text, ScanPath::kScalar, &expectedIndex);
  velquarin::PositionIndex index;
  for (const ScanPath path : velquarin::availableScanPaths()) {
    const velquarin::TextScan scan = velquarin::scanText(text, path, &index);
    if (scan != expected || (expected.wellFormed && index != expectedIndex)) {
      fail(("the " + std::string(velquarin::nameOf(path)) + " scan differs from the scalar one")
               .c_str(),
           text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkScans(input);
  check(input);
  // Mutations of a whole link seldom survive to the target's rules; as a target they all do.
  check(velquarin::oracle::linkCarrying(input));
  return 0;
}
