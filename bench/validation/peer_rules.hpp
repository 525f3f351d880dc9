#pragma once

// The allow-list applied to what a peer URL library has parsed and decoded. Only the comparisons
// live here; each peer does its own parsing and decoding, which is what the benchmark weighs.

#include <optional>
#include <string_view>

namespace velquarin::bench {

inline constexpr std::string_view kTargetItemName = "target";

// The launch link's own scheme and host, as written, and its port's digits if it has a ":".
bool isLaunchAddress(std::string_view scheme, std::string_view host,
                     std::optional<std::string_view> port);

// A decoded query value or user part: valid UTF-8.
bool isText(std::string_view decoded);

// A decoded query item name: printable ASCII.
bool isItemName(std::string_view decoded);

// A decoded target value of at most 8192 UTF-16 units; `decoded` must be valid UTF-8.
bool fitsTargetLimit(std::string_view decoded);

// The target URL as a peer read it; everything as written, and the path decoded as well.
struct TargetParts {
  std::string_view scheme;
  std::string_view host;
  std::optional<std::string_view> port;  // present whenever a ":" follows the host
  bool hasUserinfo = false;
  std::string_view encodedPath;
  std::string_view decodedPath;
};

bool isAllowedTarget(const TargetParts& target);

}  // namespace velquarin::bench
