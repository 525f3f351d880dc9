/*
 * Works out the user's folders from the environment on every call, keeping no state and neither
 * creating nor checking a folder. A variable counts only when it holds an absolute path; otherwise
 * configuration, state and data fall back to the home folder, and that to the password database.
 * An empty result means no folder was found.
 */
#include "platform/linux/xdg_directories.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace velquarin::xdg {

namespace {

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string passwordHome() {
  // Started at the size the system suggests, and grown until the entry fits: one from a
  // directory service may be larger.
  constexpr std::size_t kLargestEntry = std::size_t{1} << 20;
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
             ERANGE &&
         buffer.size() < kLargestEntry) {
    // Doubling from 1024 reaches the 1 MiB limit after ten rounds; if ERANGE persists there, the
    // result is empty.
    buffer.resize(buffer.size() * 2);
  }
  // A user without an entry shows as error 0 with found null.
  if (error != 0 || found == nullptr || !isAbsolute(found->pw_dir)) return {};
  // Copied into the returned string, since pw_dir points into buffer.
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

std::string dataHome() { return baseDirectory("XDG_DATA_HOME", ".local/share"); }

std::string runtimeDirectory() {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  return isAbsolute(value) ? std::string(value) : std::string();
}

std::string pathForUser(const std::string& path) {
  std::string home = homeDirectory();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // A home of "/" would match every absolute path, so it shortens nothing.
  if (home.size() <= 1 || !path.starts_with(home)) return path;
  if (path.size() == home.size()) return "~";
  // With home /home/ana, /home/ana/x becomes ~/x, but /home/anabel stays whole.
  return path[home.size()] == '/' ? "~" + path.substr(home.size()) : path;
}

}  // namespace velquarin::xdg
