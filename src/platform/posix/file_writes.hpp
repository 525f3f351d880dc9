#pragma once

#include <string>
#include <string_view>

// Writing files so that they survive a crash, for the POSIX platforms.
namespace velquarin::posix {

// Writes all of the bytes, through short writes and interruptions; false on any other failure.
bool writeAll(int fd, std::string_view bytes);

// Flushes a folder's entries to disk, so that a file renamed into it stays renamed after a crash.
bool syncFolder(const std::string& folder);

}  // namespace velquarin::posix
