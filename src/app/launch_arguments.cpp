#include "app/launch_arguments.hpp"

#include <cstddef>
#include <string_view>

namespace velquarin {

std::optional<std::string> launchLinkArgument(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!argument.starts_with('-')) {
      return arguments[i];
    }
    // Launch Services' process serial number stands alone; any other switch takes a value.
    if (!argument.starts_with("-psn_")) {
      ++i;
    }
  }
  return std::nullopt;
}

std::optional<std::string> soleLinkArgument(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2) return std::nullopt;
  return arguments[1];
}

}  // namespace velquarin
