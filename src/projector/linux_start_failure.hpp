#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_services.hpp"

namespace velquarin {

// The distributions whose packages the launcher can name, by their package manager and, on
// Debian and Ubuntu, by whether their libraries carry the 64-bit time names ("t64": Debian 13,
// Ubuntu 24.04 and later).
enum class LinuxDistribution { unknown, debianBeforeT64, debianT64, fedora, arch, opensuse };

// From the text of /etc/os-release: its ID, ID_LIKE and release.
LinuxDistribution identifyDistribution(std::string_view osRelease);

// The library the dynamic loader (or a dlopen in the program) could not find, from what the
// program wrote: "error while loading shared libraries: X: cannot open shared object file" and
// "X: cannot open shared object file". The first one named; none when no such line is there.
struct MissingLibrary {
  std::string soname;
  std::string line;  // the line that names it, without its surrounding blanks
};
std::optional<MissingLibrary> findMissingLibrary(std::string_view standardError);

// The command that installs the library on the distribution; none for a library or a
// distribution not in the table.
std::optional<std::string> installCommand(std::string_view soname, LinuxDistribution distribution);

// What the user is told about a projector that did not start or ended at once, in the launcher's
// own words where it knows the cause, with the place of its log; none when it runs on.
std::optional<std::string> describeLinuxFailedStart(const ProcessRun& run, std::string_view name,
                                                    LinuxDistribution distribution);

}  // namespace velquarin
