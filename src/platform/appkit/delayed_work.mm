#if __has_feature(objc_arc)
#error "delayed_work.mm is written for manual retain/release: build it without -fobjc-arc"
#endif

#include "platform/appkit/delayed_work.hpp"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#ifndef GNUSTEP
#include <dispatch/dispatch.h>
#endif

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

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

namespace velquarin::appkit {

void runOnMainThreadAfter(std::chrono::nanoseconds delay, std::function<void()> work) {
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

}  // namespace velquarin::appkit
