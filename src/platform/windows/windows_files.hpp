#pragma once

#include <string>

#include "platform/platform_services.hpp"

namespace velquarin::windows {

// A folder, a file (regularFile: Windows has no execute bit), a device, or nothing; a path that is
// not UTF-8 names nothing, and so does one on the network that did not answer within
// kNetworkFileLimit.
FileKind fileKindAtPath(const std::string& path);

}  // namespace velquarin::windows
