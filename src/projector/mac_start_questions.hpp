#pragma once

#include <string>

#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// Before the open tool runs: a projector that needs Rosetta where there is none, or that
// Gatekeeper would block, is explained first, and the user decides.
StartAnswer askBeforeMacStart(PlatformServices& platform, const std::string& projector);

// What the user reads of a projector that Gatekeeper calls damaged; empty for any other verdict.
std::string describeDamagedProjector(PlatformServices& platform, const std::string& projector);

}  // namespace velquarin
