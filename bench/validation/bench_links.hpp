#pragma once

#include <string>
#include <vector>

namespace velquarin::bench {

struct BenchLink {
  std::string name;
  std::string link;
  bool accepted;  // what every validator must decide
};

// The fixed, realistic links the validators are timed on.
std::vector<BenchLink> benchLinks();

// Accepted links of about these many bytes each, for the time per byte.
std::vector<BenchLink> scalingLinks();

}  // namespace velquarin::bench
