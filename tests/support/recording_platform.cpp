/*
 * Stands in for the operating system in tests: a call is, with few exceptions, written to a log as
 * text and then answered from values the test set beforehand or from a script function it
 * supplied. The file methods share existingPaths, fileKinds and fileStarts, so a copy, extraction
 * or removal shows in later lookups. Delayed work is only stored, and runs when the test calls
 * fireScheduledCalls. Two further fakes, for the Mac system and for disk images, are handed out by
 * pointer and work in the same way.
 */
#include "recording_platform.hpp"

#include <algorithm>
#include <utility>

namespace velquarin::testing {

// Runs what is pending without regard to the delays. If one of two pending calls schedules a
// third, this firing runs two and leaves the third pending.
void RecordingPlatform::fireScheduledCalls() {
  // By index and moved out first: a call may schedule another, which waits for the next firing.
  const std::size_t due = scheduledCalls.size();
  for (std::size_t i = 0; i < due; ++i) {
    // Taking the function out of the vector matters because work() may append to it, and a
    // reallocation would otherwise move the function while it runs. The emptied entry stays, so
    // its delay can still be checked and indexes don't shift.
    std::function<void()> work = std::exchange(scheduledCalls[i].work, nullptr);
    // Entries fired earlier are empty by now and are skipped without a log line.
    if (work) {
      calls.push_back("scheduled call");
      work();
    }
  }
}

// Fired entries remain in the vector with no work, so its size is not the answer; only entries
// that still hold a function count.
std::size_t RecordingPlatform::pendingScheduledCalls() const {
  return static_cast<std::size_t>(std::count_if(
      scheduledCalls.begin(), scheduledCalls.end(),
      [](const ScheduledCall& scheduled) { return static_cast<bool>(scheduled.work); }));
}

// Matches the whole logged text, arguments included: "runAlert" does not count a line "runAlert
// Title".
std::size_t RecordingPlatform::count(const std::string& call) const {
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

void RecordingPlatform::sharedApplication() { calls.push_back("sharedApplication"); }

void RecordingPlatform::setActivationPolicy(ActivationPolicy policy) {
  calls.push_back("setActivationPolicy " + std::to_string(static_cast<long>(policy)));
  activationPolicy = policy;
}

// Keeps the address only, so the delegate must outlive any use the test makes of it.
void RecordingPlatform::setDelegate(ApplicationDelegate& applicationDelegate) {
  calls.push_back("setDelegate");
  delegate = &applicationDelegate;
}

// The script takes the place of the event loop; without one, this returns at once. The status is
// read after the script, which may therefore set it.
int RecordingPlatform::run() {
  calls.push_back("run");
  if (onRun) {
    onRun();
  }
  return runStatus;
}

// Only logs and returns, so code after the call keeps running, unlike at a real exit.
void RecordingPlatform::terminate() { calls.push_back("terminate"); }

std::vector<std::string> RecordingPlatform::processArguments() {
  calls.push_back("processArguments");
  return arguments;
}

// Logged in nanoseconds: two seconds reads "dispatchAfter 2000000000".
void RecordingPlatform::dispatchAfter(std::chrono::nanoseconds delay, std::function<void()> work) {
  calls.push_back("dispatchAfter " + std::to_string(delay.count()));
  scheduledCalls.push_back({delay, std::move(work)});
}

// An absent key gives nullopt, which is distinct from a key stored with an empty string.
std::optional<std::string> RecordingPlatform::stringForKey(const std::string& key) {
  calls.push_back("stringForKey " + key);
  const auto found = defaults.find(key);
  if (found == defaults.end()) {
    return std::nullopt;
  }
  return found->second;
}

// Logs the key before the value, the reverse of the parameters. A scripted failure is returned
// before the map is touched, so the old value stays while the attempt is still in the log.
SettingsWrite RecordingPlatform::setStringForKey(const std::string& value, const std::string& key) {
  calls.push_back("setStringForKey " + key + " " + value);
  if (settingsFailure) return *settingsFailure;
  defaults[key] = value;
  return {};
}

SettingsWrite RecordingPlatform::removeValueForKey(const std::string& key) {
  calls.push_back("removeValueForKey " + key);
  if (settingsFailure) return *settingsFailure;
  defaults.erase(key);
  return {};
}

std::string RecordingPlatform::bundlePath() {
  calls.push_back("bundlePath");
  return bundle;
}

// Consults existingPaths alone. A path listed only in fileKinds has a kind but does not exist by
// this method, so fixtures fill both.
bool RecordingPlatform::fileExistsAtPath(const std::string& path) {
  calls.push_back("fileExistsAtPath " + path);
  return existingPaths.contains(path);
}

// An explicit kind wins, even over existingPaths; a path known only to exist counts as a regular
// file.
FileKind RecordingPlatform::fileKindAtPath(const std::string& path) {
  calls.push_back("fileKindAtPath " + path);
  if (const auto listed = fileKinds.find(path); listed != fileKinds.end()) return listed->second;
  return existingPaths.contains(path) ? FileKind::regularFile : FileKind::missing;
}

ExecutablePermission RecordingPlatform::makeExecutableForOwner(const std::string& path) {
  calls.push_back("makeExecutableForOwner " + path);
  // Only a granted permission changes the kind, so after a refusal the next fileKindAtPath answers
  // as before.
  if (executablePermission == ExecutablePermission::granted) {
    fileKinds[path] = FileKind::executableFile;
  }
  return executablePermission;
}

std::optional<std::string> RecordingPlatform::readFileStart(const std::string& path,
                                                            std::size_t most) {
  calls.push_back("readFileStart " + path);
  const auto found = fileStarts.find(path);
  // A path can exist and still have no bytes here, which plays a file that cannot be read; an
  // empty file needs an empty string in the map.
  if (found == fileStarts.end()) return std::nullopt;
  // Cuts to the requested length; shorter contents come back whole, since substr stops at the end.
  return found->second.substr(0, most);
}

std::string RecordingPlatform::userFolderPath(UserFolder folder) {
  calls.push_back("userFolderPath " + std::to_string(static_cast<int>(folder)));
  const auto found = userFolders.find(folder);
  return found == userFolders.end() ? std::string() : found->second;
}

// A path is the same as itself only if it exists. For two different paths both orders are looked
// up, so a test needs to register a pair just once.
bool RecordingPlatform::isSameFile(const std::string& path, const std::string& otherPath) {
  calls.push_back("isSameFile " + path + " " + otherPath);
  if (path == otherPath) return existingPaths.contains(path);
  return sameFiles.contains({path, otherPath}) || sameFiles.contains({otherPath, path});
}

std::string RecordingPlatform::programProductName(const std::string& path) {
  calls.push_back("programProductName " + path);
  const auto found = productNames.find(path);
  return found == productNames.end() ? std::string() : found->second;
}

bool RecordingPlatform::isInPassingPlace(const std::string& path) {
  calls.push_back("isInPassingPlace " + path);
  // Not std::ranges: the libc++ the macOS availability check builds against lacks its algorithms.
  return std::any_of(passingFolders.begin(), passingFolders.end(),
                     [&path](const std::string& folder) {
                       // The added separator keeps matches to whole folder names: "/tmp" covers
                       // "/tmp/a" but neither "/tmpx" nor "/tmp" itself.
                       return path.starts_with(folder + "/") || path.starts_with(folder + "\\");
                     });
}

bool RecordingPlatform::copyProgramForUser(const std::string& source,
                                           const std::string& destination) {
  calls.push_back("copyProgramForUser " + source + " " + destination);
  // A failed copy leaves all the file maps as they were.
  if (!canCopy || !existingPaths.contains(source)) return false;
  existingPaths.insert(destination);
  fileKinds[destination] = FileKind::executableFile;
  // The bytes go along with the copy, so a program check on the destination gives the same result
  // as on the source. A source without recorded bytes still copies.
  if (const auto start = fileStarts.find(source); start != fileStarts.end()) {
    fileStarts[destination] = start->second;
  }
  return true;
}

// Does not remember a claim: a second one for the same target also succeeds unless the test lists
// it in recentlyStarted. The time span is only logged.
bool RecordingPlatform::claimProjectorStart(const std::string& target,
                                            std::chrono::milliseconds within) {
  calls.push_back("claimProjectorStart " + target + " " + std::to_string(within.count()));
  return !recentlyStarted.contains(target);
}

// Leaves no line in the call log, so tests that compare calls won't see it.
std::vector<std::uint16_t> RecordingPlatform::windowsProgramMachines() { return windowsMachines; }

ArchiveListing RecordingPlatform::listArchive(const std::string& path) {
  calls.push_back("listArchive " + path);
  const auto found = archives.find(path);
  return found == archives.end() ? ArchiveListing{} : found->second;
}

// Checks the entry first, then the scripted failure, then the size, and changes the file maps only
// on success. Contents are kept per archive, not per entry, so whichever listed entry is asked for
// yields the same bytes.
ArchiveExtraction RecordingPlatform::extractArchiveEntry(const std::string& archive,
                                                         std::size_t index,
                                                         const std::string& entryPath,
                                                         const std::string& destination,
                                                         std::uint64_t mostBytes) {
  calls.push_back("extractArchiveEntry " + archive + " " + std::to_string(index) + " " +
                  destination);
  const auto listed = archives.find(archive);
  // The bounds test must come before the indexing. Index and path must both agree with the
  // listing, so an entry replaced since it was listed is reported as changed.
  if (listed == archives.end() || index >= listed->second.entries.size() ||
      listed->second.entries[index].path != entryPath) {
    return ArchiveExtraction::entryChanged;
  }
  const auto contents = archiveContents.find(archive);
  if (contents == archiveContents.end()) return extractionFailure;
  // The limit is inclusive: 10 bytes fit a limit of 10, 11 do not.
  if (contents->second.size() > mostBytes) return ArchiveExtraction::tooLarge;
  existingPaths.insert(destination);
  fileKinds[destination] = FileKind::executableFile;
  fileStarts[destination] = contents->second;
  return ArchiveExtraction::extracted;
}

bool RecordingPlatform::removeExtractedFile(const std::string& destination) {
  calls.push_back("removeExtractedFile " + destination);
  fileKinds.erase(destination);
  fileStarts.erase(destination);
  // True only if the path existed, unlike removeFile, which reports success for an absent path
  // too.
  return existingPaths.erase(destination) == 1;
}

void RecordingPlatform::showInformation(const std::string& text) {
  calls.push_back("showInformation");
  information.push_back(text);
}

PlatformStatus RecordingPlatform::platformStatus() {
  calls.push_back("platformStatus");
  return status;
}

void RecordingPlatform::appendLauncherLog(const std::string& event) {
  calls.push_back("appendLauncherLog " + event);
  launcherLog.push_back(event);
}

// The request is recorded before the script runs, so the script can already find it in openPanels.
// Without a script the response is empty.
OpenPanelResponse RecordingPlatform::runOpenPanel(const OpenPanelRequest& request) {
  calls.push_back("runOpenPanel");
  openPanels.push_back(request);
  if (onOpenPanel) {
    return onOpenPanel(request);
  }
  return {};
}

void RecordingPlatform::runAlert(const std::string& messageText,
                                 const std::string& informativeText) {
  calls.push_back("runAlert " + messageText);
  alerts.push_back({messageText, informativeText});
  if (onAlert) {
    const Alert shown = alerts.back();  // a copy: the script may show another box
    onAlert(shown);
  }
}

// Without a script the box is answered with the request's default button, so a test that wants
// another answer must set one.
std::size_t RecordingPlatform::runAlertWithButtons(const AlertRequest& request) {
  calls.push_back("runAlertWithButtons " + request.messageText);
  alertsWithButtons.push_back(request);
  if (onAlertWithButtons) {
    const AlertRequest shown = alertsWithButtons.back();  // a copy: the script may show another
    return onAlertWithButtons(shown);
  }
  return request.defaultButton;
}

// The log line has only the path; arguments and limit are in processRuns. With no script the
// program counts as having exited at once.
ProcessRun RecordingPlatform::runProcess(const std::string& launchPath,
                                         const std::vector<std::string>& args,
                                         std::chrono::milliseconds limit) {
  calls.push_back("runProcess " + launchPath);
  processRuns.push_back({launchPath, args, limit});
  if (onRunProcess) {
    // A copy, because the script may lead to another run, and growing the vector would invalidate
    // a reference into it.
    const ProcessRunCall run = processRuns.back();
    return onRunProcess(run);
  }
  ProcessRun exited;
  exited.end = ProcessRun::End::exited;
  return exited;
}

DownloadResult RecordingPlatform::downloadFile(const DownloadRequest& request) {
  calls.push_back("downloadFile " + request.url + " " + request.destination);
  downloads.push_back(request);
  if (onDownload) {
    const DownloadRequest asked = downloads.back();
    return onDownload(asked);
  }
  // Reached only without a script, so a scripted download has to add the file itself. No bytes are
  // recorded, and readFileStart gives nullopt for a new destination.
  existingPaths.insert(request.destination);
  return {.outcome = DownloadOutcome::downloaded, .detail = {}};
}

// Looks up a hash the test supplied; nothing is computed from the bytes in fileStarts.
std::optional<std::string> RecordingPlatform::fileSha256(const std::string& path) {
  calls.push_back("fileSha256 " + path);
  const auto found = fileHashes.find(path);
  if (found == fileHashes.end()) return std::nullopt;
  return found->second;
}

bool RecordingPlatform::openWebPage(const std::string& url) {
  calls.push_back("openWebPage " + url);
  openedWebPages.push_back(url);
  return canOpenWebPage;
}

bool RecordingPlatform::removeFile(const std::string& path) {
  calls.push_back("removeFile " + path);
  existingPaths.erase(path);
  fileKinds.erase(path);
  fileStarts.erase(path);
  return true;
}

// Null unless the test opts in, which is how the fake plays a system other than a Mac. The pointer
// leads to a member, so it is valid only as long as the platform.
MacSystem* RecordingPlatform::macSystem() { return offersMacSystem ? &mac : nullptr; }

DiskImageAccess* RecordingPlatform::diskImageAccess() {
  return offersMacSystem ? &diskImages : nullptr;
}

// Only images given a mount point can be attached. The attached list grows here and shrinks in
// detachDiskImage, so a test can see what was left mounted.
std::optional<std::string> RecordingDiskImages::attachDiskImage(const std::string& image) {
  calls_.push_back("attachDiskImage " + image);
  const auto found = mountPoints.find(image);
  if (found == mountPoints.end()) return std::nullopt;
  attached.push_back(found->second);
  return found->second;
}

std::vector<std::string> RecordingDiskImages::applicationsIn(const std::string& folder) {
  calls_.push_back("applicationsIn " + folder);
  const auto found = applications.find(folder);
  return found == applications.end() ? std::vector<std::string>{} : found->second;
}

void RecordingDiskImages::detachDiskImage(const std::string& mountPoint) {
  calls_.push_back("detachDiskImage " + mountPoint);
  std::erase(attached, mountPoint);
}

// Logged as "macProcessor", not under the method's name; version() is logged as "macVersion" in
// the same way.
MacProcessor RecordingMacSystem::processor() {
  calls_.emplace_back("macProcessor");
  return processorKind;
}

bool RecordingMacSystem::hasRosetta() {
  calls_.emplace_back("hasRosetta");
  return rosetta;
}

MacVersion RecordingMacSystem::version() {
  calls_.emplace_back("macVersion");
  return macVersion;
}

std::string RecordingMacSystem::ownBundleIdentifier() {
  calls_.emplace_back("ownBundleIdentifier");
  return ownIdentifier;
}

std::optional<BundleInfo> RecordingMacSystem::bundleInfo(const std::string& bundle) {
  calls_.push_back("bundleInfo " + bundle);
  const auto found = bundles.find(bundle);
  if (found == bundles.end()) return std::nullopt;
  return found->second;
}

bool RecordingMacSystem::isQuarantined(const std::string& path) {
  calls_.push_back("isQuarantined " + path);
  return quarantined.contains(path);
}

// Bundles without a listed verdict are accepted, so a test lists only those that should fare
// otherwise.
GatekeeperVerdict RecordingMacSystem::assessExecution(const std::string& bundle) {
  calls_.push_back("assessExecution " + bundle);
  const auto found = verdicts.find(bundle);
  return found == verdicts.end() ? GatekeeperVerdict::accepted : found->second;
}

VolumeKind RecordingMacSystem::volumeKind(const std::string& path) {
  calls_.push_back("volumeKind " + path);
  std::size_t longest = 0;
  VolumeKind kind = VolumeKind::writable;
  for (const auto& [prefix, volume] : volumes) {
    // The longest matching prefix decides, whatever the order: with "/Volumes/" and
    // "/Volumes/Flash/" listed, a path inside the second gets the second's kind. With no match the
    // volume is writable.
    if (path.starts_with(prefix) && prefix.size() >= longest) {
      longest = prefix.size();
      kind = volume;
    }
  }
  return kind;
}

// A failing destination appears in the call log but not in copies. The copy has no effect on the
// platform's files by itself; that is left to onCopy, which actAsMac sets.
bool RecordingMacSystem::copyBundle(const std::string& bundle, const std::string& destination) {
  calls_.push_back("copyBundle " + bundle + " " + destination);
  if (failingCopies.contains(destination)) return false;
  copies.emplace_back(bundle, destination);
  if (onCopy) onCopy(bundle, destination);
  return true;
}

void RecordingMacSystem::openSecuritySettings() { calls_.emplace_back("openSecuritySettings"); }

}  // namespace velquarin::testing
