#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform_services.hpp"

// File facts and permission changes through POSIX calls, for the platforms that have them.
namespace velquarin::posix {

FileKind fileKindAtPath(const std::string& path);

// At most `most` bytes from the start of a regular file, symbolic links followed; none when it is
// no regular file or cannot be read.
std::optional<std::string> readFileStart(const std::string& path, std::size_t most);

// Adds the owner's execute bit to a regular file, symbolic links followed; nothing else changes.
bool makeExecutableForOwner(const std::string& path);

}  // namespace velquarin::posix
