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

// Up to `size` bytes from `offset` on, fewer where the file ends first or a read fails.
std::string readAt(int fd, std::size_t offset, std::size_t size);

// Adds the owner's execute bit to a regular file, symbolic links followed; nothing else changes.
ExecutablePermission makeExecutableForOwner(const std::string& path);

}  // namespace velquarin::posix
