#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_services.hpp"

namespace velquarin {

// How an exit status is written for the user: POSIX statuses in decimal; Windows codes in
// decimal too, but an NTSTATUS (0x80000000 and above, such as 0xC0000135 for a missing DLL) in
// hexadecimal, the form its documentation uses.
enum class ExitStatusStyle { posix, windows };

// What the user is told about a program that should have started and run on: nothing when it
// still runs or ended well; else why it did not start, or the last line it wrote on its standard
// error, or "<name> terminou com o código N." / "<name> foi encerrado pelo sinal S.".
// Whether the program did not start, or ended at once with a failure.
bool didStartFail(const ProcessRun& run);

// The last line holding more than blanks, without its surrounding blanks.
std::optional<std::string> lastNonEmptyLine(std::string_view text);

std::optional<std::string> describeFailedStart(const ProcessRun& run, std::string_view name,
                                               ExitStatusStyle style);

}  // namespace velquarin
