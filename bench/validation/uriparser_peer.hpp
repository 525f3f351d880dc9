#pragma once

#include <string_view>

#include "validation/launch_link.hpp"

namespace velquarin::bench {

// The launcher's accept/reject decision, with uriparser parsing and decoding the link and the
// target.
LaunchVerdict judgeWithUriparser(std::string_view link);

}  // namespace velquarin::bench
