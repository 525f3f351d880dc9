#pragma once

#include <memory>

#include "platform/mac_system.hpp"

namespace velquarin::appkit {

// What the Mac answers, from Foundation, the file system and the system's own tools.
std::unique_ptr<MacSystem> makeMacFacts();

}  // namespace velquarin::appkit
