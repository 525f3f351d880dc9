/*
 * Turns a failed program run into a Portuguese message for the user, with an install command when
 * the cause is a shared library the table knows. identifyDistribution reduces os-release text to a
 * LinuxDistribution, which describeLinuxFailedStart takes as an argument. That function searches
 * the run's standard error for the loader's complaint, and the soname found there picks a row of
 * the package table while the distribution picks its column. Causes are tried from the most
 * specific to the most general, and the first that fits decides the text.
 */
#include "projector/linux_start_failure.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/text_lines.hpp"
#include "projector/failed_start.hpp"
#include "projector/start_problem_text.hpp"

namespace velquarin {

namespace {

// --- /etc/os-release --------------------------------------------------------------------------

// A variable's value, its shell quotes taken off; empty when it is not set.
std::string osReleaseValue(std::string_view text, std::string_view name) {
  // Declared outside the loop because a later assignment of the same name replaces an earlier one,
  // as it would in a shell.
  std::string value;
  for (const std::string_view raw : linesOf(text)) {
    const std::string_view line = trimmed(raw);
    // The size test comes first so that the index of the '=' stays in range. Asking for '=' right
    // after the name keeps "ID" from matching an "ID_LIKE=" line.
    if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != '=') continue;
    std::string_view written = line.substr(name.size() + 1);
    // A value that is one lone quote is its own front and back; the size test keeps it from being
    // cut as a pair.
    if (written.size() >= 2 && (written.front() == '"' || written.front() == '\'') &&
        written.back() == written.front()) {
      written = written.substr(1, written.size() - 2);
    }
    value.clear();
    for (std::size_t i = 0; i < written.size(); ++i) {
      // The backslash is dropped and the character after it kept as it is; a backslash at the very
      // end stays.
      if (written[i] == '\\' && i + 1 < written.size()) ++i;
      value += written[i];
    }
  }
  return value;
}

// Compares whole words between single spaces, so "suse" is not found in "opensuse".
bool hasWord(std::string_view words, std::string_view word) {
  while (!words.empty()) {
    const std::size_t end = words.find(' ');
    if (words.substr(0, end) == word) return true;
    // The last word has no space after it. Without this break, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would never end.
    if (end == std::string_view::npos) break;
    words.remove_prefix(end + 1);
  }
  return false;
}

// The number a version starts with, 24 for "24.04"; 0 when it starts with none.
long majorVersion(const std::string& version) { return std::strtol(version.c_str(), nullptr, 10); }

// Only the older names are listed: an Ubuntu codename missing here counts as t64, so newer
// releases need no entry.
constexpr std::array<std::string_view, 8> kUbuntuBeforeT64 = {
    "trusty", "xenial", "bionic", "focal", "jammy", "kinetic", "lunar", "mantic"};
// Debian has a list for each side, so a codename in neither stays unknown.
constexpr std::array<std::string_view, 3> kDebianBeforeT64 = {"buster", "bullseye", "bookworm"};
constexpr std::array<std::string_view, 3> kDebianT64 = {"trixie", "forky", "sid"};

bool among(std::string_view name, std::span<const std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Decides which side of the t64 renaming a Debian relative is on. The order matters: a
// derivative's VERSION_ID follows its own numbering, so the number is trusted only for "ubuntu"
// and "debian" themselves.
LinuxDistribution debianFamily(std::string_view osRelease, const std::string& id) {
  const std::string version = osReleaseValue(osRelease, "VERSION_ID");
  if (id == "ubuntu") {
    if (version.empty()) return LinuxDistribution::unknown;
    // "24.04" gives 24 and the t64 names; "23.10" gives 23 and the older ones.
    return majorVersion(version) >= 24 ? LinuxDistribution::debianT64
                                       : LinuxDistribution::debianBeforeT64;
  }
  // Ubuntu's derivatives (Mint, Pop!_OS, elementary) name the release they are built on.
  if (const std::string ubuntu = osReleaseValue(osRelease, "UBUNTU_CODENAME"); !ubuntu.empty()) {
    return among(ubuntu, kUbuntuBeforeT64) ? LinuxDistribution::debianBeforeT64
                                           : LinuxDistribution::debianT64;
  }
  if (id == "debian") {
    // Testing and unstable have no VERSION_ID.
    if (version.empty()) return LinuxDistribution::debianT64;
    return majorVersion(version) >= 13 ? LinuxDistribution::debianT64
                                       : LinuxDistribution::debianBeforeT64;
  }
  // DEBIAN_CODENAME goes first because VERSION_CODENAME may hold the derivative's own name, which
  // neither list would know.
  std::string codename = osReleaseValue(osRelease, "DEBIAN_CODENAME");
  if (codename.empty()) codename = osReleaseValue(osRelease, "VERSION_CODENAME");
  if (among(codename, kDebianBeforeT64)) return LinuxDistribution::debianBeforeT64;
  if (among(codename, kDebianT64)) return LinuxDistribution::debianT64;
  return LinuxDistribution::unknown;
}

// --- The libraries a projector needs, by distribution ------------------------------------------

struct LibraryPackages {
  // The lookup key, compared exactly with the file name taken from the loader's message, version
  // suffix included.
  std::string_view soname;
  std::string_view debianBeforeT64;
  std::string_view debianT64;
  std::string_view fedora;
  std::string_view arch;
  std::string_view opensuse;
};

// Several sonames may share one package, as the gtk and gdk rows do. Both Debian columns are
// filled even where the name did not change, as with libnss3. The array's count must grow with
// each new row.
constexpr std::array<LibraryPackages, 8> kLibraryPackages = {{
    {"libgtk-x11-2.0.so.0", "libgtk2.0-0", "libgtk2.0-0t64", "gtk2", "gtk2", "libgtk-2_0-0"},
    {"libgdk-x11-2.0.so.0", "libgtk2.0-0", "libgtk2.0-0t64", "gtk2", "gtk2", "libgtk-2_0-0"},
    {"libnss3.so", "libnss3", "libnss3", "nss", "nss", "mozilla-nss"},
    {"libnssutil3.so", "libnss3", "libnss3", "nss-util", "nss", "mozilla-nss"},
    {"libnspr4.so", "libnspr4", "libnspr4", "nspr", "nspr", "mozilla-nspr"},
    {"libGL.so.1", "libgl1", "libgl1", "libglvnd-glx", "libglvnd", "libGL1"},
    {"libXt.so.6", "libxt6", "libxt6t64", "libXt", "libxt", "libXt6"},
    {"libasound.so.2", "libasound2", "libasound2t64", "alsa-lib", "alsa-lib", "libasound2"},
}};

// The name before ": cannot open shared object file", a path's folders left out.
std::optional<MissingLibrary> missingLibraryOnLine(std::string_view line) {
  constexpr std::string_view kCannotOpen = ": cannot open shared object file";
  const std::size_t end = line.find(kCannotOpen);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view before = line.substr(0, end);
  // The last ": " is taken, so "prog: error while loading shared libraries: libnss3.so" leaves
  // "libnss3.so". With no ": " the whole text before the message is the name.
  if (const std::size_t colon = before.rfind(": "); colon != std::string_view::npos) {
    before.remove_prefix(colon + 2);
  }
  if (const std::size_t slash = before.rfind('/'); slash != std::string_view::npos) {
    before.remove_prefix(slash + 1);
  }
  before = trimmed(before);
  // A message with no name before it, or a path ending in a slash, does not count as a find.
  if (before.empty()) return std::nullopt;
  return MissingLibrary{.soname = std::string(before), .line = std::string(trimmed(line))};
}

std::string withLog(std::string text, const ProcessRun& run) {
  if (!run.outputLog.empty()) {
    text += "\n\nO registro do Flash Player está em " + run.outputLog + ".";
  }
  return text;
}

// The last line the program wrote, on a line of its own below the sentence.
std::string withLastLine(std::string text, const ProcessRun& run) {
  if (const std::optional<std::string> last = lastNonEmptyLine(run.standardError)) {
    text += "\n" + *last;
  }
  return text;
}

}  // namespace

LinuxDistribution identifyDistribution(std::string_view osRelease) {
  const std::string id = osReleaseValue(osRelease, "ID");
  const std::string like = osReleaseValue(osRelease, "ID_LIKE");
  // A derivative is matched through its parents: ID "linuxmint" with ID_LIKE "ubuntu debian"
  // counts as Debian family.
  const auto is = [&](std::string_view family) { return id == family || hasWord(like, family); };
  if (is("debian") || is("ubuntu")) return debianFamily(osRelease, id);
  if (is("fedora")) return LinuxDistribution::fedora;
  if (is("arch")) return LinuxDistribution::arch;
  // The prefix test takes in IDs such as "opensuse-leap" and "opensuse-tumbleweed", which the
  // whole-word tests would miss.
  if (id.starts_with("opensuse") || is("suse") || is("opensuse")) {
    return LinuxDistribution::opensuse;
  }
  return LinuxDistribution::unknown;
}

std::optional<MissingLibrary> findMissingLibrary(std::string_view standardError) {
  for (const std::string_view line : linesOf(standardError)) {
    if (std::optional<MissingLibrary> missing = missingLibraryOnLine(line)) return missing;
  }
  return std::nullopt;
}

// For example, "libXt.so.6" on debianT64 gives "sudo apt install libxt6t64". The switch has no
// default, so a compiler can warn when a new distribution lacks its case.
std::optional<std::string> installCommand(std::string_view soname, LinuxDistribution distribution) {
  for (const LibraryPackages& library : kLibraryPackages) {
    if (library.soname != soname) continue;
    switch (distribution) {
      case LinuxDistribution::unknown:
        return std::nullopt;
      case LinuxDistribution::debianBeforeT64:
        return "sudo apt install " + std::string(library.debianBeforeT64);
      case LinuxDistribution::debianT64:
        return "sudo apt install " + std::string(library.debianT64);
      case LinuxDistribution::fedora:
        return "sudo dnf install " + std::string(library.fedora);
      case LinuxDistribution::arch:
        return "sudo pacman -S " + std::string(library.arch);
      case LinuxDistribution::opensuse:
        return "sudo zypper install " + std::string(library.opensuse);
    }
  }
  return std::nullopt;
}

std::optional<std::string> describeLinuxFailedStart(const ProcessRun& run, std::string_view name,
                                                    LinuxDistribution distribution) {
  const std::string program(name);
  // Handled before anything else, and without the log's place: the system's own launchError stands
  // in when there is no wording for the problem.
  if (run.end == ProcessRun::End::launchFailed) {
    return describeStartProblem(run.startProblem, name).value_or(run.launchError);
  }
  if (!didStartFail(run)) return std::nullopt;
  // Looked for before the exit codes because the dynamic loader itself exits with 127 when a
  // library is missing; the general text for 127 would hide the library's name.
  if (const std::optional<MissingLibrary> missing = findMissingLibrary(run.standardError)) {
    if (const std::optional<std::string> command = installCommand(missing->soname, distribution)) {
      return withLog("Falta a biblioteca " + missing->soname +
                         ". Para instalá-la, abra um terminal e digite:\n" + *command,
                     run);
    }
    // Without a command for this library and distribution, the user still sees the loader's own
    // line.
    return withLog(missing->line, run);
  }
  // By shell convention 126 means found but not executable, and 127 not found. Either counts only
  // for a run that exited.
  if (run.end == ProcessRun::End::exited && run.status == 126) {
    return withLog(
        withLastLine(program + " foi encontrado, mas não pôde ser executado (código 126).", run),
        run);
  }
  if (run.end == ProcessRun::End::exited && run.status == 127) {
    return withLog(
        withLastLine(program + " não encontrou um programa ou uma biblioteca de que precisa "
                               "(código 127).",
                     run),
        run);
  }
  return withLog(describeFailedStart(run, name, ExitStatusStyle::posix).value_or(""), run);
}

}  // namespace velquarin
