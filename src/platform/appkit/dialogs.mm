#if __has_feature(objc_arc)
#error "dialogs.mm is written for manual retain/release: build it without -fobjc-arc"
#endif

#include "platform/appkit/dialogs.hpp"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include <cstddef>
#include <string>

#include "platform/appkit/ns_strings.hpp"

namespace velquarin::appkit {

namespace {

// The launcher has no window of its own and no Dock icon: a box or picker opened without this
// may come up behind the browser that handed over the link.
void comeToFront() { [NSApp activateIgnoringOtherApps:YES]; }

#ifdef GNUSTEP

NSView* makeMessageView(const std::string& message) {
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

}  // namespace

OpenPanelResponse runOpenPanel(const OpenPanelRequest& request) {
  @autoreleasepool {
    comeToFront();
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
        [panel setDirectoryURL:[NSURL fileURLWithPath:[downloads objectAtIndex:0] isDirectory:YES]];
      }
    }
    OpenPanelResponse response;
    response.result = static_cast<long>([panel runModal]);
    for (NSURL* url in [panel URLs]) response.paths.push_back(toStdString([url path]));
    [panel release];
    return response;
  }
}

void runAlert(const std::string& messageText, const std::string& informativeText) {
  @autoreleasepool {
    comeToFront();
    NSAlert* alert = [[NSAlert alloc] init];
    [alert setMessageText:toNSString(messageText)];
    [alert setInformativeText:toNSString(informativeText)];
    [alert runModal];
    [alert release];
  }
}

std::size_t runAlertWithButtons(const AlertRequest& request) {
  @autoreleasepool {
    comeToFront();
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

}  // namespace velquarin::appkit
