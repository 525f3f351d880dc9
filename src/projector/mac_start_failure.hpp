#pragma once

#include <optional>
#include <string>

#include "platform/platform_services.hpp"

namespace velquarin {

// What the user is told when the open tool did not start the projector: a sentence for the Launch
// Services error code in what the tool wrote, and the tool's own line only as "Detalhes: …".
// Nothing when the tool ran on or ended well.
std::optional<std::string> describeMacOpenFailure(const ProcessRun& run, const std::string& tool);

}  // namespace velquarin
