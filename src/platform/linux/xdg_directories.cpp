#include "platform/linux/xdg_directories.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace velquarin::xdg {

namespace {

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string passwordHome() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || !isAbsolute(found->pw_dir)) {
    return {};
  }
  return found->pw_dir;
}

}  // namespace

std::string homeDirectory() {
  const char* home = std::getenv("HOME");
  return isAbsolute(home) ? std::string(home) : passwordHome();
}

std::string baseDirectory(const char* variable, std::string_view fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (isAbsolute(value)) return value;
  std::string home = homeDirectory();
  if (home.empty()) return {};
  if (home.back() != '/') home += '/';
  return home.append(fallbackUnderHome);
}

std::string configHome() { return baseDirectory("XDG_CONFIG_HOME", ".config"); }

std::string stateHome() { return baseDirectory("XDG_STATE_HOME", ".local/state"); }

}  // namespace velquarin::xdg
