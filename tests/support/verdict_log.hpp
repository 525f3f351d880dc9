#pragma once

#include <string_view>

#include "validation/launch_link.hpp"

namespace velquarin::testing {

// With VELQUARIN_VERDICT_LOG naming a file, each verdict passed here is added to it, so that
// another build of the validator (the WebAssembly one of the site) can be held to the answers the
// tests got. A record: the link, the target and the refusing rule's name, each as a 32-bit
// little-endian length and its bytes, then one byte, 1 when the link was accepted. Without the
// variable it does nothing.
void logVerdict(std::string_view link, const LaunchVerdict& verdict);

}  // namespace velquarin::testing
