#pragma once

#include <string>

#include "platform/platform_services.hpp"

// File facts and permission changes through POSIX calls, for the platforms that have them.
namespace velquarin::posix {

FileKind fileKindAtPath(const std::string& path);

// Adds the owner's execute bit to a regular file, symbolic links followed; nothing else changes.
bool makeExecutableForOwner(const std::string& path);

}  // namespace velquarin::posix
