// The PlatformServices on AppKit and Foundation: each call maps onto one of their operations, or
// onto the process watch, the dialogs or the delayed work beside this file. Like all of the
// launcher's Objective-C++ (this directory only), written for manual retain/release without blocks
// or subscripting, so the same files build against Apple's frameworks and against GNUstep.

#if __has_feature(objc_arc)
#error "appkit_platform.mm is written for manual retain/release: build it without -fobjc-arc"
#endif

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>
#ifndef GNUSTEP
#include <os/log.h>
#endif

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/appkit_platform.hpp"
#include "platform/appkit/application_delegate.hpp"
#include "platform/appkit/delayed_work.hpp"
#include "platform/appkit/dialogs.hpp"
#include "platform/appkit/disk_images.hpp"
#include "platform/appkit/mac_facts.hpp"
#include "platform/appkit/ns_strings.hpp"
#include "platform/appkit/process_watch.hpp"
#include "platform/appkit/web_download.hpp"
#include "platform/posix/launcher_log.hpp"
#include "platform/posix/posix_files.hpp"

namespace velquarin {
namespace {

using appkit::toNSString;
using appkit::toStdString;
using appkit::toStdStrings;

#ifdef GNUSTEP
// GNUstep's default handler for an uncaught exception opens a modal panel and waits for a click
// that nobody gives a launcher, so the process would never end. End it the way macOS does, with
// a crash. (Exceptions in notifications and timers never get here: GNUstep logs and drops them.)
void endOnUncaughtException(NSException* exception) {
  (void)std::fprintf(stderr, "Uncaught exception %s: %s\n", toStdString([exception name]).c_str(),
                     toStdString([exception reason]).c_str());
  std::abort();
}
#endif

constexpr const char* kLauncherLogInHome = "Library/Logs/Velquarin/launcher.log";

class AppKitPlatform final : public PlatformServices {
 public:
  AppKitPlatform() = default;
  AppKitPlatform(const AppKitPlatform&) = delete;
  AppKitPlatform& operator=(const AppKitPlatform&) = delete;
  ~AppKitPlatform() override { [delegate_ release]; }

  void sharedApplication() override {
    if (applicationMade_) return;
    applicationMade_ = true;
    @autoreleasepool {
      NSMutableDictionary* settings = [NSMutableDictionary dictionary];
      // Otherwise macOS opens a command-line link as a document as well.
      [settings setObject:@"NO" forKey:@"NSTreatUnknownArgumentsAsOpen"];
      // AppKit logs and swallows an exception on the main thread, leaving a launcher that neither
      // started the projector nor quit; a crash (and its report) ends it instead.
      [settings setObject:[NSNumber numberWithBool:YES] forKey:@"NSApplicationCrashOnExceptions"];
#ifdef GNUSTEP
      // GNUstep's application icon window is its Dock icon, which the launcher never shows. Read
      // when the application object is made, so it cannot wait for setActivationPolicy.
      [settings setObject:@"YES" forKey:@"GSSuppressAppIcon"];
#endif
      [[NSUserDefaults standardUserDefaults] registerDefaults:settings];
      [NSApplication sharedApplication];
#ifdef GNUSTEP
      // After the application object exists: creating it installs GNUstep's own panel handler.
      NSSetUncaughtExceptionHandler(&endOnUncaughtException);
#endif
    }
  }

  void setActivationPolicy(ActivationPolicy policy) override {
#ifdef GNUSTEP
    // GNUstep lacks the call, and making it stops at a modal error panel. The icon it would hide
    // is already suppressed (see sharedApplication), and without a main menu there is no menu bar.
    (void)policy;
#else
    [NSApp setActivationPolicy:static_cast<NSApplicationActivationPolicy>(policy)];
#endif
  }

  void setDelegate(ApplicationDelegate& delegate) override {
    @autoreleasepool {
      // NSApplication does not retain its delegate; this object keeps it alive.
      id<NSApplicationDelegate> forwarder = appkit::newApplicationDelegate(delegate);
      [NSApp setDelegate:forwarder];
      [delegate_ release];
      delegate_ = forwarder;
    }
  }

  int run() override {
    eventLoopStarted_ = true;
    [NSApp run];
    return 0;
  }

  void terminate() override { [NSApp terminate:nil]; }

  std::vector<std::string> processArguments() override {
    @autoreleasepool {
      return toStdStrings([[NSProcessInfo processInfo] arguments]);
    }
  }

  void dispatchAfter(std::chrono::nanoseconds delay, std::function<void()> work) override {
    if (!work) return;
    appkit::runOnMainThreadAfter(delay, std::move(work));
  }

  std::optional<std::string> stringForKey(const std::string& key) override {
    @autoreleasepool {
      NSString* value = [[NSUserDefaults standardUserDefaults] stringForKey:toNSString(key)];
      if (value == nil) return std::nullopt;
      return toStdString(value);
    }
  }

  SettingsWrite setStringForKey(const std::string& value, const std::string& key) override {
    @autoreleasepool {
      NSUserDefaults* defaults = [NSUserDefaults standardUserDefaults];
      [defaults setObject:toNSString(value) forKey:toNSString(key)];
      keepNow(defaults);
      return {};
    }
  }

  SettingsWrite removeValueForKey(const std::string& key) override {
    @autoreleasepool {
      NSUserDefaults* defaults = [NSUserDefaults standardUserDefaults];
      [defaults removeObjectForKey:toNSString(key)];
      keepNow(defaults);
      return {};
    }
  }

  std::string bundlePath() override {
    @autoreleasepool {
      return toStdString([[NSBundle mainBundle] bundlePath]);
    }
  }

  bool fileExistsAtPath(const std::string& path) override {
    @autoreleasepool {
      return [[NSFileManager defaultManager] fileExistsAtPath:toNSString(path)] == YES;
    }
  }

  FileKind fileKindAtPath(const std::string& path) override { return posix::fileKindAtPath(path); }

  ExecutablePermission makeExecutableForOwner(const std::string& path) override {
    return posix::makeExecutableForOwner(path);
  }

  std::optional<std::string> readFileStart(const std::string& path, std::size_t most) override {
    return posix::readFileStart(path, most);
  }

  std::string userFolderPath(UserFolder folder) override {
    if (folder != UserFolder::home) return {};
#ifdef GNUSTEP
    // GNUstep takes the home folder from the user database and ignores $HOME, so nothing could
    // keep a test run's log out of the real one.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
#endif
    @autoreleasepool {
      return toStdString(NSHomeDirectory());
    }
  }

  MacSystem* macSystem() override { return mac_.get(); }
  DiskImageAccess* diskImageAccess() override { return diskImages_.get(); }

  // An option comes from someone with a terminal or a script, which reads standard output.
  void showInformation(const std::string& text) override {
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    (void)std::fflush(stdout);
  }

  PlatformStatus platformStatus() override {
    @autoreleasepool {
      PlatformStatus status;
      NSString* identifier = [[NSBundle mainBundle] bundleIdentifier];
      if (identifier != nil) status.settingsPlace = "defaults " + toStdString(identifier);
      status.launcherLogPlace = std::string("~/") + kLauncherLogInHome;
#ifndef GNUSTEP
      // GNUstep has no scheme handlers to ask about.
      NSURL* handler = [[NSWorkspace sharedWorkspace]
          URLForApplicationToOpenURL:[NSURL URLWithString:@"velquarin-local://launch"]];
      if (handler != nil) {
        status.linkHandler = toStdString([handler path]);
        status.linkHandlerIsThisLauncher =
            [[[handler path] stringByStandardizingPath]
                isEqualToString:[[[NSBundle mainBundle] bundlePath] stringByStandardizingPath]] ==
            YES;
      }
#endif
      return status;
    }
  }

  // Beside the other applications' logs, where Console shows it too; and in the unified log
  // under the bundle's identifier. The event never holds the link, so it may be shown.
  void appendLauncherLog(const std::string& event) override {
    const std::string home = userFolderPath(UserFolder::home);
    if (!home.empty()) (void)LauncherLog(home + "/" + kLauncherLogInHome).append(event);
#ifndef GNUSTEP
    @autoreleasepool {
      const std::string subsystem = toStdString([[NSBundle mainBundle] bundleIdentifier]);
      os_log_t log = os_log_create(subsystem.c_str(), "launcher");
      os_log(log, "%{public}s", event.c_str());
      os_release(log);
    }
#endif
  }

  // An option's boxes come before the event loop would have made the application.
  OpenPanelResponse runOpenPanel(const OpenPanelRequest& request) override {
    readyForModalWindow();
    return appkit::runOpenPanel(request);
  }

  void runAlert(const std::string& messageText, const std::string& informativeText) override {
    readyForModalWindow();
    appkit::runAlert(messageText, informativeText);
  }

  std::size_t runAlertWithButtons(const AlertRequest& request) override {
    readyForModalWindow();
    return appkit::runAlertWithButtons(request);
  }

  ProcessRun runProcess(const std::string& launchPath, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds limit) override {
    return appkit::runTask(launchPath, arguments, limit);
  }

  DownloadResult downloadFile(const DownloadRequest& request) override {
    return appkit::downloadFile(request);
  }
  std::optional<std::string> fileSha256(const std::string& path) override {
    return appkit::fileSha256(path);
  }
  bool openWebPage(const std::string& url) override { return appkit::openWebPage(url); }
  bool removeFile(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  }

 private:
  // An option's picker or box comes before the event loop, which finishes the launch itself: until
  // then GNUstep hands the window no key or mouse event, and macOS may not give it the keyboard.
  void readyForModalWindow() {
    sharedApplication();
    if (eventLoopStarted_ || launchFinished_) return;
    launchFinished_ = true;
    [NSApp finishLaunching];
  }

  // macOS's defaults daemon keeps a change at once. GNUstep writes it only when the application
  // ends or at its periodic save, and a launcher killed while a later box is open would lose it.
  static void keepNow(NSUserDefaults* defaults) {
#ifdef GNUSTEP
    [defaults synchronize];
#else
    (void)defaults;
#endif
  }

  bool eventLoopStarted_ = false;
  bool launchFinished_ = false;
  bool applicationMade_ = false;
  id<NSApplicationDelegate> delegate_ = nil;
  std::unique_ptr<MacSystem> mac_ = appkit::makeMacFacts();
  std::unique_ptr<DiskImageAccess> diskImages_ = appkit::makeDiskImages();
};

}  // namespace

std::unique_ptr<PlatformServices> makeAppKitPlatform() {
  return std::make_unique<AppKitPlatform>();
}

}  // namespace velquarin
