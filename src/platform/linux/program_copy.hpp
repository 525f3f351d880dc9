#pragma once

#include <string>

namespace velquarin {

// Copies the regular file at `source` to the absolute `destination` as a program for the user
// (0755), in folders made for the user alone: written under a temporary name beside it, flushed
// and renamed over whatever was there. False when it could not be done; nothing is left then.
bool copyProgramForUser(const std::string& source, const std::string& destination);

}  // namespace velquarin
