#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform_services.hpp"
#include "projector/path_components.hpp"

namespace velquarin {

// What differs between the platforms the launcher ships for: where a projector is looked for,
// what the picker offers and accepts, and how a projector is started. Chosen when building.
struct ProjectorProfile {
  PathStyle pathStyle = PathStyle::posix;
  // Joined to the base directory, R for a launcher at R/F/Name (a bundle or an executable), and
  // tried in this order after the remembered projector.
  std::span<const std::string_view> bundledProjectors;
  // Tried after the bundled ones, in this order.
  std::span<const std::string_view> systemProjectors;

  bool pickerChoosesDirectories = false;
  // The one file type the picker offers, and what its filter is called; empty for no filter.
  std::string_view pickerFileType;
  std::string_view pickerFileTypesName;
  // Otherwise the picker opens where the platform puts it.
  bool pickerStartsInDownloadsFolder = false;
  // Whether an existing path the user picked may become the projector. May ask the user first.
  bool (*isUsablePick)(PlatformServices& platform, const std::string& path) = nullptr;

  // Starts the projector on the target without waiting for the game (though perhaps for the
  // program that starts it, or for the projector's first seconds); a failure the user must hear
  // of comes back as its text.
  std::optional<std::string> (*start)(PlatformServices& platform, const std::string& projector,
                                      const std::string& target) = nullptr;
  // Whether a box about a projector that cannot be started lets the user pick another one.
  bool offersAnotherPick = false;
};

// Application bundles started through the system's open tool.
extern const ProjectorProfile kMacProjectorProfile;

// An executable that takes the address as its only argument, started by the launcher itself.
extern const ProjectorProfile kLinuxProjectorProfile;

// A Windows program (.exe) that takes the address as its only argument.
extern const ProjectorProfile kWindowsProjectorProfile;

}  // namespace velquarin
