#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform_services.hpp"

namespace velquarin::testing {

// A Mac's answers, as the test scripts them; calls are written to the platform's `calls`:
//   "macProcessor", "hasRosetta", "macVersion", "ownBundleIdentifier", "bundleInfo B",
//   "isQuarantined P", "assessExecution P", "volumeKind P", "copyBundle B D",
//   "openSecuritySettings".
class RecordingMacSystem : public MacSystem {
 public:
  explicit RecordingMacSystem(std::vector<std::string>& calls) : calls_(calls) {}

  // --- Script ---
  MacProcessor processorKind = MacProcessor::appleSilicon;
  bool rosetta = true;
  MacVersion macVersion{.major = 15, .minor = 1};
  std::string ownIdentifier = "br.com.sorvanta.launcher";
  // By bundle; a bundle not listed has no Info.plist.
  std::map<std::string, BundleInfo> bundles;
  std::set<std::string> quarantined;
  // By bundle; one not listed is accepted.
  std::map<std::string, GatekeeperVerdict> verdicts;
  // By path prefix (the longest wins); writable elsewhere.
  std::map<std::string, VolumeKind> volumes;
  // Destinations a copy fails to; a copy elsewhere makes the destination a copy of the bundle.
  std::set<std::string> failingCopies;

  // --- Record ---
  std::vector<std::pair<std::string, std::string>> copies;
  // Set by the platform: a copy also copies what the platform knows of the bundle's files.
  std::function<void(const std::string&, const std::string&)> onCopy;

  MacProcessor processor() override;
  bool hasRosetta() override;
  MacVersion version() override;
  std::string ownBundleIdentifier() override;
  std::optional<BundleInfo> bundleInfo(const std::string& bundle) override;
  bool isQuarantined(const std::string& path) override;
  GatekeeperVerdict assessExecution(const std::string& bundle) override;
  VolumeKind volumeKind(const std::string& path) override;
  bool copyBundle(const std::string& bundle, const std::string& destination) override;
  void openSecuritySettings() override;

 private:
  std::vector<std::string>& calls_;
};

// Disk images as the test scripts them; calls go to the platform's `calls`:
//   "attachDiskImage I", "applicationsIn F", "detachDiskImage M".
class RecordingDiskImages : public DiskImageAccess {
 public:
  explicit RecordingDiskImages(std::vector<std::string>& calls) : calls_(calls) {}

  // --- Script ---
  // By image: where it is attached. An image not listed cannot be attached.
  std::map<std::string, std::string> mountPoints;
  // By folder: the applications at its top.
  std::map<std::string, std::vector<std::string>> applications;

  // --- Record ---
  std::vector<std::string> attached;  // mount points attached and not yet detached

  std::optional<std::string> attachDiskImage(const std::string& image) override;
  std::vector<std::string> applicationsIn(const std::string& folder) override;
  void detachDiskImage(const std::string& mountPoint) override;

 private:
  std::vector<std::string>& calls_;
};

// A desktop that answers as the test scripts it and writes every call, in order, to `calls`:
//   "sharedApplication", "setActivationPolicy 1", "setDelegate", "run", "terminate",
//   "processArguments", "dispatchAfter 2000000000", "stringForKey K", "setStringForKey K V",
//   "bundlePath", "fileExistsAtPath P", "fileKindAtPath P", "makeExecutableForOwner P",
//   "removeValueForKey K", "readFileStart P", "userFolderPath N", "isSameFile P Q",
//   "programProductName P", "isInPassingPlace P", "copyProgramForUser S D",
//   "claimProjectorStart T W" (W in ms), "listArchive P", "extractArchiveEntry A I D",
//   "removeExtractedFile D", "runOpenPanel", "runAlert M", "runAlertWithButtons M",
//   "showInformation", "platformStatus", "appendLauncherLog E", "runProcess P",
//   "downloadFile U D", "fileSha256 P", "openWebPage U", "removeFile P", and
//   "scheduled call" when a delayed call is fired.
// terminate() only records: what a test sees after it is what the code did after ending. It
// offers archive access and the Windows machine list itself.
class RecordingPlatform : public PlatformServices, public ArchiveAccess, public WindowsMachineList {
 public:
  struct Alert {
    std::string messageText;
    std::string informativeText;
  };
  struct ProcessRunCall {
    std::string launchPath;
    std::vector<std::string> arguments;
    std::chrono::milliseconds limit;
  };
  struct ScheduledCall {
    std::chrono::nanoseconds delay;
    std::function<void()> work;  // empty once fired
  };

  // --- Script ---
  std::vector<std::string> arguments{"/Applications/Launcher.app/Contents/MacOS/Launcher"};
  std::string bundle = "/Applications/Launcher.app";
  std::set<std::string> existingPaths;
  std::map<std::string, std::string> defaults;
  // Default: the user cancels. May fire scheduled calls to model the idle check during the picker.
  std::function<OpenPanelResponse(const OpenPanelRequest&)> onOpenPanel;
  std::function<void(const Alert&)> onAlert;
  // Default: the box's default button.
  std::function<std::size_t(const AlertRequest&)> onAlertWithButtons;
  // Default: the process exits 0 having written nothing on its standard error.
  std::function<ProcessRun(const ProcessRunCall&)> onRunProcess;
  // Stands in for the event loop; the test delivers events from here. run() then returns this.
  std::function<void()> onRun;
  int runStatus = 0;
  // What fileKindAtPath says; a path not listed is a regular file when it is in existingPaths and
  // missing otherwise. A paths listed here need not be in existingPaths.
  std::map<std::string, FileKind> fileKinds;
  // makeExecutableForOwner's answer; when granted, the path becomes an executable file.
  ExecutablePermission executablePermission = ExecutablePermission::granted;
  // The bytes readFileStart reads; a path not listed cannot be read.
  std::map<std::string, std::string> fileStarts;
  std::map<UserFolder, std::string> userFolders;
  // Pairs of paths that name one file; every path is the same file as itself.
  std::set<std::pair<std::string, std::string>> sameFiles;
  // What programProductName answers, by path; empty for others.
  std::map<std::string, std::string> productNames;
  // Paths that lie in a passing place (every path below one of these folders).
  std::vector<std::string> passingFolders;
  // copyProgramForUser's answer; when true, the copy gets the source's start and becomes an
  // executable file.
  bool canCopy = true;
  // Targets whose projector a launcher started moments ago and that still runs.
  std::set<std::string> recentlyStarted;
  // What windowsProgramMachines answers, unrecorded: by default 64-bit x86 Windows's i386 and
  // AMD64.
  std::vector<std::uint16_t> windowsMachines{0x014c, 0x8664};
  // When set, what setStringForKey and removeValueForKey answer, changing nothing.
  std::optional<SettingsWrite> settingsFailure;
  // What listArchive gives; an archive not listed is unreadable.
  std::map<std::string, ArchiveListing> archives;
  // What an extraction writes, by archive; an archive not listed here cannot be extracted, for
  // the reason below. An entry that is not as listed has changed; contents too large are so.
  std::map<std::string, std::string> archiveContents;
  ArchiveExtraction extractionFailure = ArchiveExtraction::diskFull;
  // Whether archiveAccess() offers the fake's archives at all.
  bool offersArchiveAccess = true;
  PlatformStatus status;
  // Default: the file arrives whole at the destination, which then exists. May call the
  // request's progressText, as the progress window does.
  std::function<DownloadResult(const DownloadRequest&)> onDownload;
  // What fileSha256 answers; a path not listed cannot be read.
  std::map<std::string, std::string> fileHashes;
  bool canOpenWebPage = true;
  // What macSystem answers; offered only when `offersMacSystem` is set.
  RecordingMacSystem mac{calls};
  bool offersMacSystem = false;
  // What diskImageAccess answers; offered with the Mac's answers.
  RecordingDiskImages diskImages{calls};

  // --- Record ---
  std::vector<std::string> calls;
  std::vector<OpenPanelRequest> openPanels;
  std::vector<Alert> alerts;
  std::vector<AlertRequest> alertsWithButtons;
  std::vector<ProcessRunCall> processRuns;
  std::vector<DownloadRequest> downloads;
  std::vector<std::string> openedWebPages;
  std::vector<std::string> information;
  std::vector<std::string> launcherLog;
  std::vector<ScheduledCall> scheduledCalls;
  std::optional<ActivationPolicy> activationPolicy;
  ApplicationDelegate* delegate = nullptr;

  // Runs every scheduled call that has not run yet, once each, in the order they were scheduled.
  void fireScheduledCalls();
  std::size_t pendingScheduledCalls() const;
  std::size_t count(const std::string& call) const;

  void sharedApplication() override;
  void setActivationPolicy(ActivationPolicy policy) override;
  void setDelegate(ApplicationDelegate& applicationDelegate) override;
  int run() override;
  void terminate() override;
  std::vector<std::string> processArguments() override;
  void dispatchAfter(std::chrono::nanoseconds delay, std::function<void()> work) override;
  std::optional<std::string> stringForKey(const std::string& key) override;
  SettingsWrite setStringForKey(const std::string& value, const std::string& key) override;
  SettingsWrite removeValueForKey(const std::string& key) override;
  std::string bundlePath() override;
  bool fileExistsAtPath(const std::string& path) override;
  FileKind fileKindAtPath(const std::string& path) override;
  ExecutablePermission makeExecutableForOwner(const std::string& path) override;
  std::optional<std::string> readFileStart(const std::string& path, std::size_t most) override;
  std::string userFolderPath(UserFolder folder) override;
  bool isSameFile(const std::string& path, const std::string& otherPath) override;
  std::string programProductName(const std::string& path) override;
  bool isInPassingPlace(const std::string& path) override;
  bool copyProgramForUser(const std::string& source, const std::string& destination) override;
  bool claimProjectorStart(const std::string& target, std::chrono::milliseconds within) override;
  std::vector<std::uint16_t> windowsProgramMachines() override;
  MacSystem* macSystem() override;
  DiskImageAccess* diskImageAccess() override;
  ArchiveListing listArchive(const std::string& path) override;
  ArchiveExtraction extractArchiveEntry(const std::string& archive, std::size_t index,
                                        const std::string& entryPath,
                                        const std::string& destination,
                                        std::uint64_t mostBytes) override;
  bool removeExtractedFile(const std::string& destination) override;
  void showInformation(const std::string& text) override;
  PlatformStatus platformStatus() override;
  void appendLauncherLog(const std::string& event) override;
  OpenPanelResponse runOpenPanel(const OpenPanelRequest& request) override;
  void runAlert(const std::string& messageText, const std::string& informativeText) override;
  std::size_t runAlertWithButtons(const AlertRequest& request) override;
  ProcessRun runProcess(const std::string& launchPath, const std::vector<std::string>& args,
                        std::chrono::milliseconds limit) override;
  DownloadResult downloadFile(const DownloadRequest& request) override;
  std::optional<std::string> fileSha256(const std::string& path) override;
  bool openWebPage(const std::string& url) override;
  bool removeFile(const std::string& path) override;
  ArchiveAccess* archiveAccess() override { return offersArchiveAccess ? this : nullptr; }
  WindowsMachineList* windowsMachineList() override { return this; }
};

// What runProcess reports for a program that ended so, or still runs, having written this.
inline ProcessRun ended(ProcessRun::End end, std::uint32_t status = 0,
                        std::string standardError = "") {
  ProcessRun run;
  run.end = end;
  run.status = status;
  run.standardError = std::move(standardError);
  return run;
}

}  // namespace velquarin::testing
