#pragma once

#include <optional>
#include <string_view>

namespace velquarin {

struct HostClass {
  bool isPrivateNetwork = false;
  bool isServiceHost = false;
};

// Takes a host that the caller has already lower-cased; an absent host is neither kind.
HostClass classifyHost(std::optional<std::string_view> host);

}  // namespace velquarin
