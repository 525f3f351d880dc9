#pragma once

// The least any check of a launch link must do, to time the validator's paths against: one scan
// of the link's bytes after its host with nibble tables (URI characters only, every "%" followed
// by two hex digits, where the escapes, "&" and "=" stand) and one decode of its "target" value,
// its bytes between escapes packed together with PSHUFB in 16-byte windows. It applies no rule of
// the allow-list and finds the value by its name alone.

#include <optional>
#include <string>
#include <string_view>

#include "validation/scan_path.hpp"

namespace velquarin::bench {

// Whether the floor has a version for the path (SSSE3 and AVX2; not every path runs here).
bool hasFloor(ScanPath path);

// The decoded target of a link with the bench links' shape, or nothing when the scan finds a byte
// or an escape no URI allows. `path` is one hasFloor() accepts and the processor runs.
std::optional<std::string> floorDecodedTarget(std::string_view link, ScanPath path);

}  // namespace velquarin::bench
