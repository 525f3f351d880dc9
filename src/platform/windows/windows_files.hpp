#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform_services.hpp"

namespace velquarin::windows {

// A folder, a file (regularFile: Windows has no execute bit), a device, or nothing; a path that is
// not UTF-8 names nothing, and so does one on the network that did not answer within
// kNetworkFileLimit.
FileKind fileKindAtPath(const std::string& path);

// At most `most` bytes from the start of a regular file; none when it is not one, cannot be opened
// or read, or is on the network and did not answer within kNetworkFileLimit.
std::optional<std::string> readFileStart(const std::string& path, std::size_t most);

}  // namespace velquarin::windows
