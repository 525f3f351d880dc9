#pragma once

#include <cstddef>

#include "platform/platform_services.hpp"

namespace velquarin::windows {

// A task dialog titled "Velquarin": the message as its main instruction, the informative text as
// its content, the request's buttons in order, Return on the default button. Escape and closing
// the box mean the request's cancel button. Returns the index chosen.
std::size_t runTaskDialog(const AlertRequest& request);

}  // namespace velquarin::windows
