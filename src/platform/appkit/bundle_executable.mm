#if __has_feature(objc_arc)
#error "bundle_executable.mm is written for manual retain/release: build it without -fobjc-arc"
#endif

#include "platform/appkit/bundle_executable.hpp"

#import <Foundation/Foundation.h>

#include "platform/appkit/ns_strings.hpp"

namespace velquarin {

std::string bundleExecutablePath(const std::string& bundlePath) {
  @autoreleasepool {
    NSBundle* bundle = [NSBundle bundleWithPath:appkit::toNSString(bundlePath)];
    return bundle == nil ? std::string() : appkit::toStdString([bundle executablePath]);
  }
}

}  // namespace velquarin
