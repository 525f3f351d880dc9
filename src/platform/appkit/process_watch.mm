#if __has_feature(objc_arc)
#error "process_watch.mm is written for manual retain/release: build it without -fobjc-arc"
#endif

#include "platform/appkit/process_watch.hpp"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkit/ns_strings.hpp"
#include "platform/posix/error_pipe.hpp"

namespace velquarin::appkit {
namespace {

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

ProcessRun waitForTask(NSTask* task, posix::ErrorTail& errors, std::chrono::milliseconds limit) {
  // Short enough that a chatty child is never held up for long on a full pipe, and that its end
  // is seen soon after it comes.
  constexpr double kSliceSeconds = 0.01;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while ([task isRunning] == YES && std::chrono::steady_clock::now() < deadline) {
    runEventLoopSlice([NSDate dateWithTimeIntervalSinceNow:kSliceSeconds]);
    errors.drain();
  }
  ProcessRun run;
  if ([task isRunning] == YES) {
    run.end = ProcessRun::End::stillRunning;
  } else {
    // Everything the child wrote before it ended is in the pipe by now. The pipe may stay open
    // after it (a process it started holds it), so the wait never waits for the pipe's end.
    errors.drain();
    run.end = [task terminationReason] == NSTaskTerminationReasonUncaughtSignal
                  ? ProcessRun::End::signalled
                  : ProcessRun::End::exited;
    run.status = static_cast<std::uint32_t>([task terminationStatus]);
  }
  run.standardError = errors.take();
  return run;
}

}  // namespace

ProcessRun runTask(const std::string& launchPath, const std::vector<std::string>& arguments,
                   std::chrono::milliseconds limit) {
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

}  // namespace velquarin::appkit
