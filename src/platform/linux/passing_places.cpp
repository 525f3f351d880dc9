#include "platform/linux/passing_places.hpp"

#include <sys/statvfs.h>

#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/posix/posix_files.hpp"

namespace velquarin {

namespace {

std::string resolved(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result(real);
  std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own allocation
  return result;
}

bool isWithin(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  if (folder == "/") return true;
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

}  // namespace

std::string downloadsFolder(const std::string& configHome, const std::string& home) {
  if (home.empty()) return {};
  constexpr std::size_t kMostBytes = 16384;
  const std::string dirs =
      posix::readFileStart(configHome + "/user-dirs.dirs", kMostBytes).value_or("");
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=\"";
  std::size_t begin = 0;
  while (begin < dirs.size()) {
    std::size_t end = dirs.find('\n', begin);
    if (end == std::string::npos) end = dirs.size();
    const std::string line = dirs.substr(begin, end - begin);
    begin = end + 1;
    if (!line.starts_with(kKey) || !line.ends_with('"')) continue;
    std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    if (value.starts_with("$HOME/")) return home + value.substr(5);
    if (value.starts_with('/')) return value;
  }
  return home + "/Downloads";
}

std::vector<std::string> passingFolders(const std::string& downloads, const std::string& home) {
  std::vector<std::string> temporary;
  const char* variable = std::getenv("TMPDIR");
  if (variable != nullptr && variable[0] == '/') temporary.emplace_back(variable);
  for (const char* folder : {"/tmp", "/var/tmp", "/dev/shm"}) temporary.emplace_back(folder);
  const std::string realHome = resolved(home);
  std::vector<std::string> folders{downloads};
  for (std::string& folder : temporary) {
    if (!isWithin(realHome, resolved(folder))) folders.push_back(std::move(folder));
  }
  return folders;
}

bool isInPassingPlace(const std::string& path, const std::vector<std::string>& folders) {
  const std::string file = resolved(path);
  if (file.empty()) return false;
  for (const std::string& folder : folders) {
    if (!folder.empty() && isWithin(file, resolved(folder))) return true;
  }
  if (isWithin(file, "/media") || isWithin(file, "/run/media")) return true;
  struct statvfs volume {};
  return ::statvfs(file.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
}

}  // namespace velquarin
