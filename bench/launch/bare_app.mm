// The smallest GNUstep application: it starts, and ends as soon as it has finished launching. The
// launcher's start-up is measured against this one, so it does the same start-up work as the
// launcher apart from the launcher's own: the same bundle layout and Info-gnustep.plist keys, and
// the same registration defaults, set before the application object exists as the launcher does.

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

@interface BareAppDelegate : NSObject <NSApplicationDelegate>
@end

@implementation BareAppDelegate

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  (void)notification;
  [NSApp terminate:nil];
}

@end

int main() {
  BareAppDelegate* delegate = nil;
  @autoreleasepool {
    // The two that the launcher's platform layer registers in its sharedApplication().
    NSMutableDictionary* settings = [NSMutableDictionary dictionary];
    [settings setObject:@"NO" forKey:@"NSTreatUnknownArgumentsAsOpen"];
#ifdef GNUSTEP
    [settings setObject:@"YES" forKey:@"GSSuppressAppIcon"];
#endif
    [[NSUserDefaults standardUserDefaults] registerDefaults:settings];
    [NSApplication sharedApplication];
    delegate = [[BareAppDelegate alloc] init];
    [NSApp setDelegate:delegate];
  }
  [NSApp run];
  [delegate release];
  return 0;
}
