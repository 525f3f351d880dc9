/*
 * Creates a folder path from the top down and judges success by what stands there at the end, not
 * by each mkdir alone.
 */
#include "platform/posix/private_folders.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace velquarin {

namespace {

bool isFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool makePrivateFolders(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return false;
  if (isFolder(folder)) return true;
  // Each prefix that ends before a "/", then the whole.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    // For "/a/b" the prefixes are "/a" and then "/a/b", where end is npos and substr takes the
    // whole.
    const std::string prefix = folder.substr(0, end);
    // EEXIST may also mean a plain file is in the way; the check after the loop catches that.
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  return isFolder(folder);
}

std::string parentFolder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace velquarin
