/*
 * Works out which startup variables a started program inherits, and copies the launcher's own
 * environment into strings. The old values are read first, then the entries are filtered, and at
 * most two new ones are added at the end. Which ones depends on whether a window has been shown
 * and a fresh token was given.
 */
#include "platform/linux/startup_token.hpp"

#include <algorithm>
#include <string_view>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX names it, no header must

namespace velquarin {

namespace {

constexpr std::string_view kStartupId = "DESKTOP_STARTUP_ID";
constexpr std::string_view kActivationToken = "XDG_ACTIVATION_TOKEN";

// The "=" must follow at once, so "DESKTOP_STARTUP_ID_X=1" is not an entry of DESKTOP_STARTUP_ID.
bool names(const std::string& entry, std::string_view variable) {
  return entry.size() > variable.size() && entry.compare(0, variable.size(), variable) == 0 &&
         entry[variable.size()] == '=';
}

// The value of the variable's first entry; empty when it has none.
std::string valueOf(const std::vector<std::string>& environment, std::string_view variable) {
  for (const std::string& entry : environment) {
    if (names(entry, variable)) return entry.substr(variable.size() + 1);
  }
  return {};
}

std::string entry(std::string_view variable, const std::string& value) {
  return std::string(variable) + "=" + value;
}

}  // namespace

std::vector<std::string> projectorEnvironment(const std::vector<std::string>& environment,
                                              bool windowShown,
                                              const std::optional<std::string>& freshToken) {
  const std::string startupId = valueOf(environment, kStartupId);
  const std::string token = valueOf(environment, kActivationToken);
  const bool onWayland = !valueOf(environment, "WAYLAND_DISPLAY").empty();
  std::vector<std::string> result;
  result.reserve(environment.size() + 2);
  std::copy_if(environment.begin(), environment.end(), std::back_inserter(result),
               [&](const std::string& variable) {
                 // Every entry of the startup id goes, duplicates included, so that the one added
                 // below is the only one. The activation token stays as inherited until a window
                 // has been shown.
                 return !names(variable, kStartupId) &&
                        !(windowShown && names(variable, kActivationToken));
               });
  if (!windowShown) {
    if (!startupId.empty()) {
      // With no window shown, an inherited id is passed on; failing that, the activation token
      // also serves as the id.
      result.push_back(entry(kStartupId, startupId));
    } else if (!token.empty()) {
      result.push_back(entry(kStartupId, token));
    }
  } else if (freshToken && !freshToken->empty()) {
    result.push_back(entry(kStartupId, *freshToken));
    // On Wayland the module's token is the compositor's, which a Wayland program reads there.
    if (onWayland) result.push_back(entry(kActivationToken, *freshToken));
  }
  return result;
}

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> entries;
  // environ itself can be null, as after clearenv, and then the result is empty.
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
    entries.emplace_back(*variable);
  }
  return entries;
}

}  // namespace velquarin
