#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  std::vector<std::string> allowedFileTypes;
  // The folder the panel opens in; empty leaves it to the platform.
  std::string directory;
};

// runModal's own value (1 confirms) and the file-system paths of the panel's URLs, in order.
// The paths are only meaningful on confirmation: some platforms keep a selection after Cancel.
struct OpenPanelResponse {
  long result = 0;
  std::vector<std::string> paths;
};

// The platform's own failure when a process cannot be started, with its reason text.
struct ProcessLaunchError {
  std::string reason;
};

// --- A process waited for up to a limit ----------------------------------------------------------

// How runProcess left a process.
struct ProcessRun {
  enum class End {
    launchFailed,  // never started; launchError is the platform's reason
    stillRunning,  // still running at the limit; it runs on, no longer watched
    exited,        // ended by itself; status is its exit status
    signalled,     // ended by a signal; status is the signal's number
  };
  End end = End::launchFailed;
  int status = 0;
  std::string launchError;
  // The end of what the process wrote on its standard error while it was watched, byte for byte:
  // at most kProcessErrorTailBytes, so that a flood costs no more memory than a line.
  std::string standardError;
};

inline constexpr std::size_t kProcessErrorTailBytes = 8192;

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
  // Runs the event loop; only terminate() is expected to end it.
  virtual void run() = 0;
  // Ends the application. Whether it returns is up to the platform, so callers only return after
  // it.
  virtual void terminate() = 0;

  // Element 0 is the program path.
  virtual std::vector<std::string> processArguments() = 0;
  // Runs work once on the main thread after the delay, also while a modal panel is up.
  virtual void dispatchAfter(std::chrono::nanoseconds delay, std::function<void()> work) = 0;

  // The application's own per-user defaults.
  virtual std::optional<std::string> stringForKey(const std::string& key) = 0;
  // Durable by the time the application ends, without a separate flush.
  virtual void setStringForKey(const std::string& value, const std::string& key) = 0;

  virtual std::string bundlePath() = 0;
  // True for a file or a directory.
  virtual bool fileExistsAtPath(const std::string& path) = 0;

  // A new modal picker for each call.
  virtual OpenPanelResponse runOpenPanel(const OpenPanelRequest& request) = 0;
  // A modal box with the platform's single default button.
  virtual void runAlert(const std::string& messageText, const std::string& informativeText) = 0;

  // --- A process waited for up to a limit --------------------------------------------------------
  // Starts the program with exactly these arguments, no shell, and waits for it to end, for at
  // most `limit`. The event loop runs meanwhile: delayed calls and events are delivered during the
  // wait. The program's standard output is discarded; its standard error is read as it comes, so
  // it never blocks on a full pipe, and the wait ends with the program, not with its pipe (a child
  // it left running may hold that open).
  virtual ProcessRun runProcess(const std::string& launchPath,
                                const std::vector<std::string>& arguments,
                                std::chrono::milliseconds limit) = 0;
  // -----------------------------------------------------------------------------------------------

  // --- Projectors started by the launcher itself (Linux) ---
  // The user's home folder.
  virtual std::string homeDirectory() = 0;
  // True for a regular file (symbolic links followed) that this user may execute.
  virtual bool isExecutableFileAtPath(const std::string& path) = 0;
  // Starts the program with exactly these arguments and the launcher's environment, no shell,
  // without waiting for it. It runs in a session of its own, is no child of the launcher, and holds
  // nothing of it but /dev/null as its standard streams: it outlives the launcher and whatever
  // started the launcher (a terminal, the desktop's handler).
  virtual std::optional<ProcessLaunchError> launchDetachedProcess(
      const std::string& launchPath, const std::vector<std::string>& arguments) = 0;
};

}  // namespace velquarin
