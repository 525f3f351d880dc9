#pragma once

// validateLaunchLink() with the scan's path forced, for the tests, the fuzzer and the benchmark
// that hold the paths to one another. The launcher itself calls validateLaunchLink(link).

#include <string_view>

#include "validation/launch_link.hpp"
#include "validation/scan_path.hpp"

namespace velquarin {

// `path` is one of availableScanPaths().
LaunchVerdict validateLaunchLink(std::string_view link, ScanPath path);

}  // namespace velquarin
