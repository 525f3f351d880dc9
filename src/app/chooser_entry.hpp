#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform_services.hpp"

namespace velquarin {

// The Mac's "Escolher o Flash Player" bundle, beside the launcher's folder, becomes the launcher
// itself choosing a projector: the pick then gets the launcher's picker, checks and copy, and goes
// into the launcher's own settings, where the next link reads it.
struct ChooserEntry {
  // The launcher's bundle, from the folder that holds the chooser's.
  std::string_view launcherBundle;
  // The executable inside a bundle; empty when there is none.
  std::function<std::string(const std::string& bundle)> executableOf;
  // Runs the program in this process's place; returns errno's reason when it could not.
  std::function<int(const std::string& program, std::vector<std::string> arguments)> replaceProcess;
};

// Returns only when the launcher could not be run, after a box that says what to do: 1.
int runChooserEntry(PlatformServices& platform, const ChooserEntry& entry);

}  // namespace velquarin
