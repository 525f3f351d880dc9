#pragma once

#include <string_view>

#include "validation/launch_link.hpp"

namespace velquarin::bench {

// The launcher's accept/reject decision, with Boost.URL parsing and decoding the link and the
// target.
LaunchVerdict judgeWithBoostUrl(std::string_view link);

}  // namespace velquarin::bench
