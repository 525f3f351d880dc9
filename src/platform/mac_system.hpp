#pragma once

#include <optional>
#include <string>

namespace velquarin {

// The processor of the Mac itself, whatever slice the launcher runs as.
enum class MacProcessor { unknown, intel, appleSilicon };

// macOS's version; 0.0 when it cannot be told.
struct MacVersion {
  int major = 0;
  int minor = 0;
};

// What an application bundle's Contents/Info.plist says; empty where it says nothing.
struct BundleInfo {
  std::string executable;  // CFBundleExecutable
  std::string identifier;  // CFBundleIdentifier
};

// Gatekeeper's verdict on starting an application.
enum class GatekeeperVerdict {
  unknown,  // it could not be asked
  accepted,
  rejected,  // unsigned or unnotarized: the user may let it run in the settings
  damaged,   // the signature does not match the contents: no way past
};

// What holds a path.
enum class VolumeKind { unknown, writable, readOnly, diskImage };

// What only a Mac answers, offered by the AppKit platform (none elsewhere), so that the profile's
// rules about it are the same code on the Mac and on the recording platform. All calls come from
// the main thread.
class MacSystem {
 public:
  virtual ~MacSystem() = default;

  virtual MacProcessor processor() = 0;
  // Whether Rosetta runs Intel programs here; false on an Intel Mac.
  virtual bool hasRosetta() = 0;
  virtual MacVersion version() = 0;
  // The running launcher's own CFBundleIdentifier; empty when it has none.
  virtual std::string ownBundleIdentifier() = 0;
  // None when the bundle has no Info.plist that can be read.
  virtual std::optional<BundleInfo> bundleInfo(const std::string& bundle) = 0;
  // Whether the file carries the com.apple.quarantine attribute of a download.
  virtual bool isQuarantined(const std::string& path) = 0;
  virtual GatekeeperVerdict assessExecution(const std::string& bundle) = 0;
  virtual VolumeKind volumeKind(const std::string& path) = 0;
  // Copies a bundle with its signature, attributes and quarantine (ditto) to `destination`, made
  // under a temporary name beside it and moved over whatever was there; false when it could not
  // be done, leaving what was there.
  virtual bool copyBundle(const std::string& bundle, const std::string& destination) = 0;
  // Opens the settings pane where a blocked application may be let through.
  virtual void openSecuritySettings() = 0;
};

}  // namespace velquarin
