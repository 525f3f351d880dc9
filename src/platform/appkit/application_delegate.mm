#if __has_feature(objc_arc)
#error "application_delegate.mm is written for manual retain/release: build it without -fobjc-arc"
#endif

#include "platform/appkit/application_delegate.hpp"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include <string>
#include <vector>

#include "platform/appkit/ns_strings.hpp"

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
  for (NSURL* url in urls) texts.push_back(velquarin::appkit::toStdString([url absoluteString]));
  _delegate->applicationOpenURLs(texts);
}

// A link on the command line is read from the process arguments. GNUstep still hands the
// arguments over as files to open, and without this method it shows a blocking panel for them.
- (void)application:(NSApplication*)application openFiles:(NSArray*)filenames {
  (void)filenames;
  [application replyToOpenOrPrint:NSApplicationDelegateReplySuccess];
}

@end

namespace velquarin::appkit {

id<NSApplicationDelegate> newApplicationDelegate(ApplicationDelegate& delegate) {
  return [[VelquarinApplicationDelegate alloc] initWithDelegate:&delegate];
}

}  // namespace velquarin::appkit
