#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_services.hpp"

namespace velquarin {

// What differs between the platforms the launcher ships for: where a projector is looked for,
// what the picker offers and accepts, and how a projector is started. Chosen when building.
struct ProjectorProfile {
  // Joined to the base directory: R for a bundle at R/F/Name.app.
  std::string_view bundledProjector;
  // Tried after the bundled one, in this order.
  std::array<std::string_view, 2> systemProjectors;

  bool pickerChoosesDirectories = false;
  // The one file type the picker offers; empty for no filter.
  std::string_view pickerFileType;
  // Otherwise the picker opens where the platform puts it (GNUstep's at "/").
  bool pickerStartsInHomeDirectory = false;
  // Whether an existing path the user picked may become the projector.
  bool (*isUsablePick)(PlatformServices& platform, const std::string& path) = nullptr;

  // Starts the projector on the target without waiting for the game (though perhaps for the
  // program that starts it); a failure the user must hear of comes back as its reason text.
  std::optional<std::string> (*start)(PlatformServices& platform, const std::string& projector,
                                      const std::string& target) = nullptr;
};

// Application bundles started through the system's open tool.
extern const ProjectorProfile kMacProjectorProfile;

// An executable that takes the address as its only argument, started by the launcher itself.
extern const ProjectorProfile kLinuxProjectorProfile;

}  // namespace velquarin
