/*
 * Judges whether this Mac can run an application bundle, without starting it. checkMacBundle
 * narrows the question step by step: a directory, its bundle information, its identifier, its
 * executable's name and the first bytes of that file. Each step needs the result of the one
 * before, and the first that fails gives the answer. The CPU types read from the Mach-O header
 * then go to checkSlices, which weighs them against the processor, the macOS version and Rosetta.
 */
#include "projector/mac_bundle.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "projector/mach_o_image.hpp"
#include "projector/path_components.hpp"

namespace velquarin {

namespace {

// The Mach-O header and its fat table lie well within this.
constexpr std::size_t kHeaderBytes = 4096;
// macOS 10.15 ended 32-bit programs.
constexpr int kLastMajorOf10 = 10;
constexpr int kFirstMinorWithout32Bit = 15;

bool has(std::span<const std::uint32_t> cpus, std::uint32_t cpu) {
  return std::find(cpus.begin(), cpus.end(), cpu) != cpus.end();
}

bool runs32BitIntel(MacSystem& mac) {
  const MacVersion version = mac.version();
  return version.major == kLastMajorOf10 && version.minor < kFirstMinorWithout32Bit;
}

MacBundleCheck checkSlices(MacSystem& mac, std::span<const std::uint32_t> cpus) {
  const bool arm = has(cpus, kMachOCpuArm64);
  const bool intel = has(cpus, kMachOCpuX86_64);
  switch (mac.processor()) {
    case MacProcessor::appleSilicon:
      // A native slice settles it, so Rosetta is asked about only when the image has x86_64 and no
      // arm64.
      if (arm) return MacBundleCheck::application;
      if (intel) {
        return mac.hasRosetta() ? MacBundleCheck::application : MacBundleCheck::needsRosetta;
      }
      return MacBundleCheck::tooOld;
    case MacProcessor::intel:
      if (intel || (has(cpus, kMachOCpuI386) && runs32BitIntel(mac))) {
        return MacBundleCheck::application;
      }
      // Reached when no Intel slice can run here; an image with arm64 and i386 on macOS 10.15
      // therefore gives appleSiliconOnly.
      return arm ? MacBundleCheck::appleSiliconOnly : MacBundleCheck::tooOld;
    case MacProcessor::unknown:
      break;
  }
  // With the processor unknown, either 64-bit slice is enough to accept the bundle.
  return arm || intel ? MacBundleCheck::application : MacBundleCheck::tooOld;
}

// The added dot keeps "a.bc" from passing as part of "a.b". An empty identifier on either side
// matches nothing, not even another empty one.
bool isOwnIdentifier(const std::string& identifier, const std::string& own) {
  if (own.empty() || identifier.empty()) return false;
  // The chooser bundle beside the launcher carries an identifier under the launcher's.
  return identifier == own || identifier.starts_with(own + ".");
}

}  // namespace

// The name comes from the bundle, so it must be a single component: a slash or ".." could lead out
// of Contents/MacOS, and a NUL would cut the path short in C calls.
std::string bundleExecutablePath(const std::string& bundle, const std::string& executable) {
  if (executable.empty() || executable == "." || executable == ".." ||
      executable.find('/') != std::string::npos || executable.find('\0') != std::string::npos) {
    return {};
  }
  return appendPathComponent(appendPathComponent(bundle, "Contents/MacOS"), executable);
}

MacBundleCheck checkMacBundle(PlatformServices& platform, MacSystem& mac, const std::string& path) {
  if (platform.fileKindAtPath(path) != FileKind::directory) return MacBundleCheck::notABundle;
  const std::optional<BundleInfo> info = mac.bundleInfo(path);
  if (!info) return MacBundleCheck::notABundle;
  // Tested before the executable, so a bundle of the launcher's is reported as its own even when
  // its executable is missing.
  if (isOwnIdentifier(info->identifier, mac.ownBundleIdentifier())) {
    return MacBundleCheck::ownBundle;
  }
  const std::string executable = bundleExecutablePath(path, info->executable);
  if (executable.empty()) return MacBundleCheck::notABundle;
  const std::optional<std::string> start = platform.readFileStart(executable, kHeaderBytes);
  if (!start) return MacBundleCheck::noExecutable;
  const std::optional<MachOImage> image = readMachOImage(*start);
  if (!image) return MacBundleCheck::notAProgram;
  return checkSlices(mac, image->cpuTypes);
}

}  // namespace velquarin
