#pragma once

// For the Objective-C++ files of this layer only.

#import <AppKit/AppKit.h>

#include "platform/platform_services.hpp"

namespace velquarin::appkit {

// An NSApplication delegate that hands the application's calls on to `delegate`. The caller owns
// it (one retain) and keeps it alive: NSApplication does not retain its delegate.
id<NSApplicationDelegate> newApplicationDelegate(ApplicationDelegate& delegate);

}  // namespace velquarin::appkit
