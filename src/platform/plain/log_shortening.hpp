#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velquarin {

// What a log kept under `mostBytes` is rewritten to when `line` would take its `old` text past
// that: the newer half of its lines (from the first whole one past the middle) and the line, or
// the line alone where even that is too long.
std::string shortenedLog(std::string_view old, std::string_view line, std::size_t mostBytes);

}  // namespace velquarin
