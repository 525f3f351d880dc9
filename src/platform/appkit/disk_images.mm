// A picked .dmg, attached by hdiutil where only the launcher looks. GNUstep has no hdiutil; there
// the attach fails and the user is told to open the image in the Finder.

#if __has_feature(objc_arc)
#error "disk_images.mm is written for manual retain/release: build it without -fobjc-arc"
#endif

#include "platform/appkit/disk_images.hpp"

#import <Foundation/Foundation.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/appkit/ns_strings.hpp"
#include "platform/appkit/process_watch.hpp"

namespace velquarin::appkit {

namespace {

// Attaching checks the image's checksums first, which takes a while for a large one.
constexpr std::chrono::minutes kAttachLimit{2};
constexpr std::chrono::seconds kDetachLimit{30};
constexpr const char* kHdiutil = "/usr/bin/hdiutil";

bool ranWell(const ProcessRun& run) {
  return run.end == ProcessRun::End::exited && run.status == 0;
}

class DiskImages final : public DiskImageAccess {
 public:
  std::optional<std::string> attachDiskImage(const std::string& image) override {
    std::string mountPoint;
    @autoreleasepool {
      mountPoint = toStdString(
          [NSTemporaryDirectory() stringByAppendingPathComponent:@"velquarin-image.XXXXXX"]);
    }
    if (mkdtemp(mountPoint.data()) == nullptr) return std::nullopt;
    // Read-only, hidden from the Finder, nothing opened by itself; a license agreement the image
    // asks for is not answered.
    const ProcessRun run = runTask(
        kHdiutil,
        {"attach", "-readonly", "-nobrowse", "-noautoopen", "-mountpoint", mountPoint, image},
        kAttachLimit);
    if (!ranWell(run)) {
      (void)::rmdir(mountPoint.c_str());
      return std::nullopt;
    }
    return mountPoint;
  }

  std::vector<std::string> applicationsIn(const std::string& folder) override {
    std::vector<std::string> applications;
    @autoreleasepool {
      NSArray* names = [[[NSFileManager defaultManager] contentsOfDirectoryAtPath:toNSString(folder)
                                                                            error:nullptr]
          sortedArrayUsingSelector:@selector(compare:)];
      for (NSString* name in names) {
        if ([[name pathExtension] caseInsensitiveCompare:@"app"] == NSOrderedSame) {
          applications.push_back(
              toStdString([toNSString(folder) stringByAppendingPathComponent:name]));
        }
      }
    }
    return applications;
  }

  void detachDiskImage(const std::string& mountPoint) override {
    // A Finder window or Spotlight may hold it for a moment; then it goes by force.
    if (!ranWell(runTask(kHdiutil, {"detach", mountPoint, "-quiet"}, kDetachLimit))) {
      (void)runTask(kHdiutil, {"detach", mountPoint, "-force", "-quiet"}, kDetachLimit);
    }
    (void)::rmdir(mountPoint.c_str());
  }
};

}  // namespace

std::unique_ptr<DiskImageAccess> makeDiskImages() { return std::make_unique<DiskImages>(); }

}  // namespace velquarin::appkit
