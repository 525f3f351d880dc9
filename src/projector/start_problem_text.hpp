#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_services.hpp"

namespace velquarin {

// Why a program named `name` never started, in the launcher's own words; none where the platform
// could not tell (its own reason is shown then).
std::optional<std::string> describeStartProblem(ProcessRun::StartProblem problem,
                                                std::string_view name);

}  // namespace velquarin
