#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "validation/scan_path.hpp"
#include "validation/text_scan.hpp"

namespace velquarin {

// The bytes that text[from, to) stands for, the text scanned well formed with `index`, so every
// "%" in it starts an escape; `length` is what it decodes to (the bytes less two for each escape).
// Where sixteen escapes follow one another the vector paths decode them at once.
std::string decodeEscapes(std::string_view text, const PositionIndex& index, std::size_t from,
                          std::size_t to, std::size_t length, ScanPath path);

}  // namespace velquarin
