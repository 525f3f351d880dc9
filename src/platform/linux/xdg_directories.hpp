#pragma once

#include <string>
#include <string_view>

// Where the user's files go, by the XDG Base Directory rules.
namespace velquarin::xdg {

// $HOME when it is an absolute path, else the home folder of the user's password entry; empty
// when there is neither.
std::string homeDirectory();

// The folder the variable names when it holds an absolute path (a relative one is to be ignored),
// else `fallbackUnderHome` in the home folder; empty without either.
std::string baseDirectory(const char* variable, std::string_view fallbackUnderHome);

// $XDG_CONFIG_HOME, by default ~/.config.
std::string configHome();

// $XDG_STATE_HOME, by default ~/.local/state.
std::string stateHome();

// $XDG_DATA_HOME, by default ~/.local/share.
std::string dataHome();

// $XDG_RUNTIME_DIR when it holds an absolute path, else empty.
std::string runtimeDirectory();

// The path as the user reads it: the home folder as "~".
std::string pathForUser(const std::string& path);

}  // namespace velquarin::xdg
