// The launcher's only Objective-C++: each PlatformServices call maps onto one AppKit or Foundation
// operation. Written for manual retain/release without blocks or subscripting, so the same file
// builds against Apple's frameworks and against GNUstep.

#if __has_feature(objc_arc)
#error "appkit_platform.mm is written for manual retain/release: build it without -fobjc-arc"
#endif

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#ifndef GNUSTEP
#include <dispatch/dispatch.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/appkit_platform.hpp"
#include "platform/appkit/process_text.hpp"
#include "platform/posix/error_pipe.hpp"
#include "platform/posix/posix_files.hpp"

namespace {

// Foundation gives nil for ill-formed UTF-8, and a nil in an argument list or a defaults call
// raises. Such bytes become U+FFFD instead, so a text is never lost or turned into a crash.
NSString* toNSString(const std::string& text) {
  NSString* string = [[[NSString alloc] initWithBytes:text.data()
                                               length:text.size()
                                             encoding:NSUTF8StringEncoding] autorelease];
  if (string != nil) return string;
  const std::string repaired = velquarin::repairedUtf8(text);
  return [[[NSString alloc] initWithBytes:repaired.data()
                                   length:repaired.size()
                                 encoding:NSUTF8StringEncoding] autorelease];
}

std::string toStdString(NSString* string) {
  if (string == nil) return {};
  NSData* bytes = [string dataUsingEncoding:NSUTF8StringEncoding allowLossyConversion:YES];
  if ([bytes length] == 0) return {};
  return std::string(static_cast<const char*>([bytes bytes]), [bytes length]);
}

std::vector<std::string> toStdStrings(NSArray* strings) {
  std::vector<std::string> result;
  for (NSString* string in strings) result.push_back(toStdString(string));
  return result;
}

NSArray* toNSArray(const std::vector<std::string>& texts) {
  NSMutableArray* array = [NSMutableArray arrayWithCapacity:texts.size()];
  for (const std::string& text : texts) [array addObject:toNSString(text)];
  return array;
}

// --- A process waited for up to a limit ----------------------------------------------------------

// Handles the application's events and timers for a while, like its own loop would, until one
// comes or the slice ends.
void runEventLoopSlice(NSDate* until) {
  @autoreleasepool {
    // NSUIntegerMax is NSEventMaskAny, a name that GNUstep lacks.
    NSEvent* event = [NSApp nextEventMatchingMask:NSUIntegerMax
                                        untilDate:until
                                           inMode:NSDefaultRunLoopMode
                                          dequeue:YES];
    if (event != nil) [NSApp sendEvent:event];
  }
}

velquarin::ProcessRun waitForTask(NSTask* task, velquarin::posix::ErrorTail& errors,
                                  std::chrono::milliseconds limit) {
  // Short enough that a chatty child is never held up for long on a full pipe, and that its end
  // is seen soon after it comes.
  constexpr double kSliceSeconds = 0.01;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while ([task isRunning] == YES && std::chrono::steady_clock::now() < deadline) {
    runEventLoopSlice([NSDate dateWithTimeIntervalSinceNow:kSliceSeconds]);
    errors.drain();
  }
  velquarin::ProcessRun run;
  if ([task isRunning] == YES) {
    run.end = velquarin::ProcessRun::End::stillRunning;
  } else {
    // Everything the child wrote before it ended is in the pipe by now. The pipe may stay open
    // after it (a process it started holds it), so the wait never waits for the pipe's end.
    errors.drain();
    run.end = [task terminationReason] == NSTaskTerminationReasonUncaughtSignal
                  ? velquarin::ProcessRun::End::signalled
                  : velquarin::ProcessRun::End::exited;
    run.status = static_cast<std::uint32_t>([task terminationStatus]);
  }
  run.standardError = errors.take();
  return run;
}

// -------------------------------------------------------------------------------------------------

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

}  // namespace

@interface VelquarinApplicationDelegate : NSObject <NSApplicationDelegate> {
  velquarin::ApplicationDelegate* _delegate;
}
- (instancetype)initWithDelegate:(velquarin::ApplicationDelegate*)delegate;
@end

@implementation VelquarinApplicationDelegate

- (instancetype)initWithDelegate:(velquarin::ApplicationDelegate*)delegate {
  self = [super init];
  if (self != nil) _delegate = delegate;
  return self;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  (void)notification;
  _delegate->applicationDidFinishLaunching();
}

- (void)application:(NSApplication*)application openURLs:(NSArray*)urls {
  (void)application;
  std::vector<std::string> texts;
  for (NSURL* url in urls) texts.push_back(toStdString([url absoluteString]));
  _delegate->applicationOpenURLs(texts);
}

// A link on the command line is read from the process arguments. GNUstep still hands the
// arguments over as files to open, and without this method it shows a blocking panel for them.
- (void)application:(NSApplication*)application openFiles:(NSArray*)filenames {
  (void)filenames;
  [application replyToOpenOrPrint:NSApplicationDelegateReplySuccess];
}

@end

#ifdef GNUSTEP
// Holds the work for a delayed perform; the run loop retains it until it fires.
@interface VelquarinDelayedWork : NSObject {
  std::function<void()>* _work;
}
- (instancetype)initWithWork:(std::function<void()>)work;
- (void)run;
@end

@implementation VelquarinDelayedWork

- (instancetype)initWithWork:(std::function<void()>)work {
  self = [super init];
  if (self != nil) _work = new std::function<void()>(std::move(work));
  return self;
}

- (void)run {
  std::unique_ptr<std::function<void()>> work(_work);
  _work = nullptr;
  if (work) (*work)();
}

- (void)dealloc {
  delete _work;
  [super dealloc];
}

@end
#else
namespace {
void runDispatchedWork(void* context) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(context));
  @autoreleasepool {
    (*work)();
  }
}
}  // namespace
#endif

namespace velquarin {
namespace {

class AppKitPlatform final : public PlatformServices {
 public:
  AppKitPlatform() = default;
  AppKitPlatform(const AppKitPlatform&) = delete;
  AppKitPlatform& operator=(const AppKitPlatform&) = delete;
  ~AppKitPlatform() override { [delegate_ release]; }

  void sharedApplication() override {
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
      VelquarinApplicationDelegate* forwarder =
          [[VelquarinApplicationDelegate alloc] initWithDelegate:&delegate];
      [NSApp setDelegate:forwarder];
      [delegate_ release];
      delegate_ = forwarder;
    }
  }

  int run() override {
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
#ifdef GNUSTEP
    // No libdispatch here. The modal mode is listed so the work also runs while a picker or an
    // alert is open, as it does on the main queue.
    @autoreleasepool {
      VelquarinDelayedWork* holder = [[VelquarinDelayedWork alloc] initWithWork:std::move(work)];
      NSArray* modes = [NSArray arrayWithObjects:NSDefaultRunLoopMode, NSModalPanelRunLoopMode,
                                                 NSEventTrackingRunLoopMode, nil];
      [holder performSelector:@selector(run)
                   withObject:nil
                   afterDelay:std::chrono::duration<double>(delay).count()
                      inModes:modes];
      [holder release];
    }
#else
    dispatch_after_f(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(delay.count())),
                     dispatch_get_main_queue(), new std::function<void()>(std::move(work)),
                     &runDispatchedWork);
#endif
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
      // terminate: saves on both platforms, but a launcher killed while a later alert is open
      // would lose the value on GNUstep until its periodic save. One write per change is cheap.
      [defaults synchronize];
      return {};
    }
  }

  SettingsWrite removeValueForKey(const std::string& key) override {
    @autoreleasepool {
      NSUserDefaults* defaults = [NSUserDefaults standardUserDefaults];
      [defaults removeObjectForKey:toNSString(key)];
      [defaults synchronize];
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

  bool makeExecutableForOwner(const std::string& path) override {
    return posix::makeExecutableForOwner(path);
  }

  std::optional<std::string> readFileStart(const std::string& path, std::size_t most) override {
    return posix::readFileStart(path, most);
  }

  std::string userFolderPath(UserFolder folder) override {
    if (folder != UserFolder::home) return {};
    @autoreleasepool {
      return toStdString(NSHomeDirectory());
    }
  }

  // The macOS profile picks application bundles, never archives.
  ArchiveListing listArchive(const std::string& /*path*/) override {
    return {.status = ArchiveListing::Status::readerMissing, .entries = {}};
  }
  bool extractArchiveEntry(const std::string& /*archive*/, std::size_t /*index*/,
                           const std::string& /*entryPath*/, const std::string& /*destination*/,
                           std::uint64_t /*mostBytes*/) override {
    return false;
  }

  // Only the options that print are taken, and only from a terminal.
  void showInformation(const std::string& text) override {
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    (void)std::fflush(stdout);
  }

  PlatformStatus platformStatus() override {
    @autoreleasepool {
      PlatformStatus status;
      NSString* identifier = [[NSBundle mainBundle] bundleIdentifier];
      if (identifier != nil) status.settingsPlace = "defaults " + toStdString(identifier);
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

  // The macOS launcher keeps no log: a refused link ends it without a trace, as it always has.
  void appendLauncherLog(const std::string& /*event*/) override {}

  OpenPanelResponse runOpenPanel(const OpenPanelRequest& request) override {
    @autoreleasepool {
      // alloc/init rather than +openPanel, which GNUstep answers with one shared panel.
      NSOpenPanel* panel = [[NSOpenPanel alloc] init];
      [panel setTitle:toNSString(request.title)];
#ifdef GNUSTEP
      // GNUstep accepts setMessage: but draws nothing; show the text beside the browser instead.
      if (!request.message.empty()) [panel setAccessoryView:makeMessageView(request.message)];
#else
      [panel setMessage:toNSString(request.message)];
#endif
      [panel setCanChooseFiles:request.canChooseFiles ? YES : NO];
      [panel setCanChooseDirectories:request.canChooseDirectories ? YES : NO];
      [panel setAllowsMultipleSelection:request.allowsMultipleSelection ? YES : NO];
#pragma clang diagnostic push
      // Its successor takes UTType objects, which GNUstep does not have.
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
      [panel setAllowedFileTypes:request.allowedFileTypes.empty()
                                     ? nil
                                     : toNSArray(request.allowedFileTypes)];
#pragma clang diagnostic pop
      // The panel names no filters, so fileTypesName has no place in it.
      if (request.startsInDownloadsFolder) {
        NSArray* downloads =
            NSSearchPathForDirectoriesInDomains(NSDownloadsDirectory, NSUserDomainMask, YES);
        if ([downloads count] > 0) {
          [panel setDirectoryURL:[NSURL fileURLWithPath:[downloads objectAtIndex:0]
                                            isDirectory:YES]];
        }
      }
      OpenPanelResponse response;
      response.result = static_cast<long>([panel runModal]);
      for (NSURL* url in [panel URLs]) response.paths.push_back(toStdString([url path]));
      [panel release];
      return response;
    }
  }

  void runAlert(const std::string& messageText, const std::string& informativeText) override {
    @autoreleasepool {
      NSAlert* alert = [[NSAlert alloc] init];
      [alert setMessageText:toNSString(messageText)];
      [alert setInformativeText:toNSString(informativeText)];
      [alert runModal];
      [alert release];
    }
  }

  std::size_t runAlertWithButtons(const AlertRequest& request) override {
    @autoreleasepool {
      NSAlert* alert = [[NSAlert alloc] init];
      [alert setMessageText:toNSString(request.messageText)];
      [alert setInformativeText:toNSString(request.informativeText)];
      for (const std::string& title : request.buttons) [alert addButtonWithTitle:toNSString(title)];
      NSArray* buttons = [alert buttons];
      // The first button added answers Return; move that to the default, and Escape to the cancel
      // button.
      if (request.defaultButton != 0 && request.defaultButton < [buttons count]) {
        [[buttons objectAtIndex:0] setKeyEquivalent:@""];
        [[buttons objectAtIndex:request.defaultButton] setKeyEquivalent:@"\r"];
      }
      if (request.cancelButton != request.defaultButton && request.cancelButton < [buttons count]) {
        [[buttons objectAtIndex:request.cancelButton] setKeyEquivalent:@"\033"];
      }
      const NSInteger chosen = [alert runModal] - NSAlertFirstButtonReturn;
      [alert release];
      if (chosen < 0 || static_cast<std::size_t>(chosen) >= request.buttons.size()) {
        return request.cancelButton;
      }
      return static_cast<std::size_t>(chosen);
    }
  }

  // --- A process waited for up to a limit ------------------------------------------------------
  ProcessRun runProcess(const std::string& launchPath, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds limit) override {
    @autoreleasepool {
      ProcessRun run;
      int errorPipe[2] = {-1, -1};
      if (!posix::makeErrorPipe(errorPipe)) {
        run.launchError = std::string("pipe: ") + std::strerror(errno);
        return run;
      }
      posix::ErrorTail errors(errorPipe[0]);
      // The pipe's write end stays this function's to close: not closed on dealloc.
      NSFileHandle* errorEnd = [[NSFileHandle alloc] initWithFileDescriptor:errorPipe[1]
                                                             closeOnDealloc:NO];
      NSTask* task = [[NSTask alloc] init];
      [task setLaunchPath:toNSString(launchPath)];
      [task setArguments:toNSArray(arguments)];
      NSFileHandle* discard = [NSFileHandle fileHandleForWritingAtPath:@"/dev/null"];
      if (discard != nil) [task setStandardOutput:discard];
      [task setStandardError:errorEnd];
      bool launched = false;
      @try {
        [task launch];
        launched = true;
      } @catch (NSException* exception) {
        run.launchError = toStdString([exception reason]);
      }
      // From here on only the child holds the write end.
      (void)close(errorPipe[1]);
      if (launched) run = waitForTask(task, errors, limit);
      // A child still running runs on without this object; a write to its standard error after
      // the read end is closed fails (or stops it with SIGPIPE), as it would once the application
      // has ended anyway.
      [task release];
      [errorEnd release];
      (void)close(errorPipe[0]);
      return run;
    }
  }
  // -----------------------------------------------------------------------------------------------

 private:
#ifdef GNUSTEP
  static NSView* makeMessageView(const std::string& message) {
    NSTextField* label = [[[NSTextField alloc] initWithFrame:NSZeroRect] autorelease];
    [label setStringValue:toNSString(message)];
    [label setEditable:NO];
    [label setSelectable:NO];
    [label setBezeled:NO];
    [label setBordered:NO];
    [label setDrawsBackground:NO];
    [label sizeToFit];
    return label;
  }
#endif

  VelquarinApplicationDelegate* delegate_ = nil;
};

}  // namespace

std::unique_ptr<PlatformServices> makeAppKitPlatform() {
  return std::make_unique<AppKitPlatform>();
}

}  // namespace velquarin
