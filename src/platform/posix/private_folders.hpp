#pragma once

#include <string>

namespace velquarin {

// Makes the folder and any of its missing parents, each new one for the user alone (0700, as the
// XDG rules ask on Linux); folders that exist are left as they are. False when it is not there
// after.
bool makePrivateFolders(const std::string& folder);

// "/a/b/c" gives "/a/b"; "/c" gives "/".
std::string parentFolder(const std::string& path);

}  // namespace velquarin
