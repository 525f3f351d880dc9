#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform_services.hpp"

namespace velquarin::windows {

// A folder, a file (regularFile: Windows has no execute bit), a device, or nothing; a path that is
// not UTF-8 names nothing.
FileKind fileKindAtPath(const std::string& path);

// At most `most` bytes from the start of a file; none when it cannot be opened or read.
std::optional<std::string> readFileStart(const std::string& path, std::size_t most);

}  // namespace velquarin::windows
