#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velquarin {

// The launch link among the process arguments (element 0 is the program): the first argument
// that is not one of the system's own launch-time switches, whatever it holds. Skipped are a lone
// "-psn_…" and a "-Name value" pair of the argument domain (a "-Name" at the end alone). A link
// never begins with "-", so none is ever skipped.
std::optional<std::string> launchLinkArgument(const std::vector<std::string>& arguments);

// The link when it is the one argument after the program, else none. A scheme handler registered
// as "<program>" "%1" gets exactly one; a link that holds a quote is split by the system into
// several, and their shape (" --switch") is what an injection looks like, so none is a link.
std::optional<std::string> soleLinkArgument(const std::vector<std::string>& arguments);

}  // namespace velquarin
