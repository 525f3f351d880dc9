#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive_access.hpp"
#include "platform/disk_image_access.hpp"
#include "platform/mac_system.hpp"
#include "platform/windows_machine_list.hpp"

namespace velquarin {

// The events the platform hands to the application's delegate.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching() = 0;
  // Each element is the full text of one URL (absoluteString), in the order the system gave them.
  virtual void applicationOpenURLs(const std::vector<std::string>& urls) = 0;
};

enum class ActivationPolicy : long { regular = 0, accessory = 1, prohibited = 2 };

struct OpenPanelRequest {
  std::string title;
  std::string message;
  bool canChooseFiles = false;
  bool canChooseDirectories = false;
  bool allowsMultipleSelection = false;
  // Extensions without the dot; empty offers every file.
  std::vector<std::string> allowedFileTypes;
  // How a filter of those types is named, where the platform's picker names one.
  std::string fileTypesName;
  // Otherwise the picker opens where the platform puts it.
  bool startsInDownloadsFolder = false;
};

// runModal's own value (1 confirms) and the file-system paths of the panel's URLs, in order.
// The paths are only meaningful on confirmation: some platforms keep a selection after Cancel.
struct OpenPanelResponse {
  long result = 0;
  std::vector<std::string> paths;
  // False when the platform could show no picker at all (no display), rather than the user
  // cancelling it.
  bool shown = true;
};

// A modal box with buttons of its own. Every box gives them in one order: the default first, then
// the others, and the one that dismisses the box ("Cancelar", or "OK" where nothing is undone)
// last. Each platform places them from that order as its guidelines say (Windows left to right,
// GTK right to left, AppKit from the right), so a button added anywhere follows this rule.
struct AlertRequest {
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;
  // What Return chooses, and what closing the box (Escape) means.
  std::size_t defaultButton = 0;
  std::size_t cancelButton = 0;
};

// What is at a path, symbolic links followed.
enum class FileKind {
  missing,
  directory,
  regularFile,     // a file this user may not run as it is
  executableFile,  // a regular file this user may run
  other,
};

// --- A process started and watched for a while ---------------------------------------------------

// How runProcess left a process.
struct ProcessRun {
  enum class End {
    launchFailed,  // never started; launchError is the platform's reason
    stillRunning,  // still running at the limit; it runs on, no longer watched
    exited,        // ended by itself; status is its exit status
    signalled,     // ended by a signal; status is the signal's number
  };
  End end = End::launchFailed;
  // An exit status as the system reports it: 0 to 255 on POSIX systems, any 32-bit code (an
  // NTSTATUS such as 0xC0000135 among them) on Windows.
  std::uint32_t status = 0;
  std::string launchError;
  // Why it never started, where the platform can tell; the shared code words it.
  enum class StartProblem {
    unknown,
    programMissing,      // nothing at the path
    interpreterMissing,  // the program is there, but the loader or interpreter it names is not
    notAProgram,         // the system does not take the file for a program it can run
    accessDenied,        // no execute permission, or a folder that allows no programs
    badLibrary,          // a library the program needs is damaged
    fileBusy,            // the file is being written
    outOfMemory,
    elevationRequired,  // Windows: the program asks to run as administrator
  };
  StartProblem startProblem = StartProblem::unknown;
  // The end of what the process wrote on its standard error while it was watched, byte for byte:
  // at most kProcessErrorTailBytes, so that a flood costs no more memory than a line. Empty where
  // the platform does not read it.
  std::string standardError;
  // Where everything the program writes is kept, as the user would find it; empty when nowhere.
  std::string outputLog;
};

inline constexpr std::size_t kProcessErrorTailBytes = 8192;

// --- Settings, files and folders --------------------------------------------------------------

// How a change to the settings went. The shared code tells the user why, in Portuguese.
struct SettingsWrite {
  enum class Result {
    saved,
    noPlace,            // the platform found nowhere to keep settings (no home folder)
    folderNotWritable,  // the folder could not be made, or a file could not be written in it
    notAFile,           // something that is not a file stands where the settings go
    unreadable,         // a settings file is there that could not be read; it is kept as it is
    tooLargeToRewrite,  // a rewrite could not keep the file's other lines; nothing was changed
    danglingLink,       // the settings file is a symbolic link to nothing
    diskFull,
    failed,  // any other failure of the system
  };
  Result result = Result::saved;
  // The file, folder or key concerned, as the user would find it (the home folder as "~").
  std::string place;

  bool saved() const { return result == Result::saved; }
};

// How makeExecutableForOwner went.
enum class ExecutablePermission {
  granted,
  notPermitted,  // the file is another user's, or its file system keeps no modes
  readOnly,      // the file system is read-only
  notAFile,      // nothing there any more, or no regular file
  unsupported,   // the platform has no execute permission to grant
  failed,        // any other failure of the system
};

// The user's own folders, where the platform has them.
enum class UserFolder {
  home,
  data,       // Linux: $XDG_DATA_HOME, ~/.local/share by default
  localData,  // Windows: the user's local application data (FOLDERID_LocalAppData)
};

// What --status reports of the platform.
struct PlatformStatus {
  // Where the remembered projector is kept, and where started projectors' output goes, as the
  // user would find them; empty where there is none.
  std::string settingsPlace;
  std::string projectorLogPlace;
  std::string launcherLogPlace;
  // What the system opens velquarin-local links with, as the system names it; empty when it
  // names nothing or cannot tell.
  std::string linkHandler;
  bool linkHandlerIsThisLauncher = false;
};

// --- The projector fetched from the address the build names
// ---------------------------------------

// What to fetch, where to put it, and the texts of the progress window shown meanwhile.
struct DownloadRequest {
  std::string url;
  // The file's SHA-256 as 64 lower-case hex digits; nothing else is kept.
  std::string sha256;
  // Where the file goes once its hash matched, in a folder of the user's own (made where missing);
  // until then it is a temporary file beside it, removed on every other way out.
  std::string destination;
  std::uint64_t mostBytes = 0;
  std::string windowTitle;
  std::string cancelButton;
  // What has arrived, of how much (none while the size is unknown), as the window writes it.
  std::function<std::string(std::uint64_t received, std::optional<std::uint64_t> total)>
      progressText;
};

// How a download ended; each failure is a box of its own.
enum class DownloadOutcome {
  downloaded,          // at the destination, its hash the one asked for
  cancelled,           // the user cancelled it in the progress window
  noConnection,        // no network, the name not found, or the server not reached
  notSecure,           // the server's certificate refused, or a redirect that leaves https
  proxyNeedsPassword,  // the proxy asked for credentials
  notOnServer,         // the server answered that the file is not there (404, 410)
  serverFailed,        // any other answer but success (5xx and the like)
  tooSlow,             // nearly nothing arrived for too long
  interrupted,         // the connection ended before the whole file had come
  diskFull,
  notExpected,        // its hash differs from the one asked for
  tooLarge,           // more than mostBytes
  folderNotWritable,  // the destination's folder could not be made or written
  downloaderMissing,  // the system lacks the library that downloads
  failed,             // any other failure
};

struct DownloadResult {
  DownloadOutcome outcome = DownloadOutcome::failed;
  // What the platform can add for the user: the server's status code, a package to install.
  std::string detail;
};

// -------------------------------------------------------------------------------------------------

// Every effect the launcher takes from the desktop. All calls come from the main thread.
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;

  // Brings the one application object into being; called before anything else.
  virtual void sharedApplication() = 0;
  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  // The delegate must outlive the event loop.
  virtual void setDelegate(ApplicationDelegate& delegate) = 0;
  // Runs the event loop; only terminate() is expected to end it. Where it returns, its value is
  // the process's exit status.
  virtual int run() = 0;
  // Ends the application. Whether it returns is up to the platform, so callers only return after
  // it.
  virtual void terminate() = 0;

  // Element 0 is the program path.
  virtual std::vector<std::string> processArguments() = 0;
  // Runs work once on the main thread after the delay, also while a modal panel is up.
  virtual void dispatchAfter(std::chrono::nanoseconds delay, std::function<void()> work) = 0;

  // The application's own per-user settings.
  virtual std::optional<std::string> stringForKey(const std::string& key) = 0;
  // Durable by the time the application ends, without a separate flush.
  virtual SettingsWrite setStringForKey(const std::string& value, const std::string& key) = 0;
  // Removes the key's value and keeps every other one; saved when there was none.
  virtual SettingsWrite removeValueForKey(const std::string& key) = 0;

  // The running application bundle; where there are no bundles, the running executable.
  virtual std::string bundlePath() = 0;
  // True for a file or a directory.
  virtual bool fileExistsAtPath(const std::string& path) = 0;
  virtual FileKind fileKindAtPath(const std::string& path) = 0;
  // Lets the file's owner run it, changing nothing else.
  virtual ExecutablePermission makeExecutableForOwner(const std::string& path) = 0;
  // At most `most` bytes from the start of a regular file, symbolic links followed; none when it
  // cannot be read.
  virtual std::optional<std::string> readFileStart(const std::string& path, std::size_t most) = 0;
  // An absolute path; empty where the platform has no such folder or cannot find it.
  virtual std::string userFolderPath(UserFolder folder) = 0;
  // Whether both paths name one file, links followed: the same device and inode, or the same
  // volume serial and file index. False when either cannot be found.
  virtual bool isSameFile(const std::string& /*path*/, const std::string& /*otherPath*/) {
    return false;
  }
  // The product name in a program's version resource, where the platform has them; empty
  // otherwise.
  virtual std::string programProductName(const std::string& /*path*/) { return {}; }
  // Whether a file there may soon be gone: in the user's downloads folder or a temporary folder,
  // or on removable or read-only media.
  virtual bool isInPassingPlace(const std::string& /*path*/) { return false; }
  // Copies a regular file to `destination` as a program for the user (0755 where there are
  // modes), in folders of the user's own: written under a temporary name beside it, flushed to
  // disk and renamed over whatever was there. False when it could not be done.
  virtual bool copyProgramForUser(const std::string& /*source*/,
                                  const std::string& /*destination*/) {
    return false;
  }
  // A new modal picker for each call.
  virtual OpenPanelResponse runOpenPanel(const OpenPanelRequest& request) = 0;
  // A modal box with the platform's single default button.
  virtual void runAlert(const std::string& messageText, const std::string& informativeText) = 0;
  // The index of the button chosen.
  virtual std::size_t runAlertWithButtons(const AlertRequest& request) = 0;

  // Text for the person who asked for it with an option: standard output where there is one,
  // else a box.
  virtual void showInformation(const std::string& text) = 0;
  virtual PlatformStatus platformStatus() = 0;
  // Adds a line, the time in front, to the launcher's own small log; never fails the caller.
  virtual void appendLauncherLog(const std::string& event) = 0;

  // Fetches the file with a progress window in front, hashing it as it arrives; a redirect is
  // followed only to another https address. At most one at a time.
  virtual DownloadResult downloadFile(const DownloadRequest& request) = 0;
  // The SHA-256 of a file from the system's own cryptography, as 64 lower-case hex digits; none
  // when the file cannot be read or the system has no SHA-256.
  virtual std::optional<std::string> fileSha256(const std::string& path) = 0;
  // Opens the web page in the user's browser without a shell and without waiting for it; false
  // when nothing could be started.
  virtual bool openWebPage(const std::string& url) = 0;
  // Removes a file of the launcher's own; true when it is gone.
  virtual bool removeFile(const std::string& path) = 0;

  // One game per click. False when a projector that a launcher of this user started for
  // `target` still runs and started less than `within` ago: a second click, or a double one, then
  // starts nothing. Otherwise true, and the next runProcess records what it starts for `target`
  // (the process and its start, checked against the system so that a reused process id is not
  // taken for it); of two launchers asking at once, one waits until the other has recorded its
  // start. Where the platform keeps no record, always true.
  virtual bool claimProjectorStart(const std::string& /*target*/,
                                   std::chrono::milliseconds /*within*/) {
    return true;
  }

  // Starts the program with exactly these arguments, no shell, in its own folder as the working
  // folder (one it was started from, such as Downloads, may hold libraries planted for it), and
  // watches it for at most `limit`.
  // On macOS delayed calls and events are still delivered meanwhile; on Linux and Windows the
  // watch holds the main thread, and a call that falls due runs after it. Its standard error is
  // read as it comes (or kept where the platform keeps it), so it never blocks on it, and the watch
  // ends with the program, not with its output (a child it left running may hold that open). A
  // program still running at the limit runs on by itself.
  virtual ProcessRun runProcess(const std::string& launchPath,
                                const std::vector<std::string>& arguments,
                                std::chrono::milliseconds limit) = 0;

  // Services that only some systems have; null where this one has none.
  virtual ArchiveAccess* archiveAccess() { return nullptr; }
  virtual WindowsMachineList* windowsMachineList() { return nullptr; }
  virtual MacSystem* macSystem() { return nullptr; }
  virtual DiskImageAccess* diskImageAccess() { return nullptr; }
};

}  // namespace velquarin
