// The Mac's answers for the projector profile. Each tool named here is the system's own, by its
// full path; GNUstep has none of them, and there the answers are the ones that ask nothing more.

#if __has_feature(objc_arc)
#error "mac_facts.mm is written for manual retain/release: build it without -fobjc-arc"
#endif

#include "platform/appkit/mac_facts.hpp"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include <sys/statvfs.h>
#ifndef GNUSTEP
#include <sys/sysctl.h>
#include <sys/xattr.h>
#endif

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/appkit/ns_strings.hpp"
#include "platform/appkit/process_watch.hpp"

namespace velquarin::appkit {

namespace {

// The tools answer in well under a second; a stuck one is taken as no answer.
constexpr std::chrono::seconds kToolLimit{20};

bool ranWell(const ProcessRun& run) {
  return run.end == ProcessRun::End::exited && run.status == 0;
}

NSString* plistString(NSDictionary* info, NSString* key) {
  id value = [info objectForKey:key];
  return [value isKindOfClass:[NSString class]] == YES ? static_cast<NSString*>(value) : nil;
}

class MacFacts final : public MacSystem {
 public:
  MacProcessor processor() override {
#ifdef GNUSTEP
    return MacProcessor::unknown;
#else
    // Set on Apple silicon also for a process that Rosetta runs.
    int arm64 = 0;
    size_t size = sizeof(arm64);
    if (::sysctlbyname("hw.optional.arm64", &arm64, &size, nullptr, 0) == 0 && arm64 == 1) {
      return MacProcessor::appleSilicon;
    }
    return MacProcessor::intel;
#endif
  }

  // Running an Intel program is the check Apple documents; it fails at once without Rosetta.
  bool hasRosetta() override {
    return ranWell(runTask("/usr/bin/arch", {"-x86_64", "/usr/bin/true"}, kToolLimit));
  }

  MacVersion version() override {
#ifdef GNUSTEP
    return {};
#else
    const NSOperatingSystemVersion version = [[NSProcessInfo processInfo] operatingSystemVersion];
    return {.major = static_cast<int>(version.majorVersion),
            .minor = static_cast<int>(version.minorVersion)};
#endif
  }

  std::string ownBundleIdentifier() override {
    @autoreleasepool {
      return toStdString([[NSBundle mainBundle] bundleIdentifier]);
    }
  }

  // Read as a file, not through NSBundle, which caches bundles and on GNUstep knows another
  // layout; property lists in XML and in binary form both read.
  std::optional<BundleInfo> bundleInfo(const std::string& bundle) override {
    @autoreleasepool {
      NSString* path = [toNSString(bundle) stringByAppendingPathComponent:@"Contents/Info.plist"];
      NSDictionary* info = [NSDictionary dictionaryWithContentsOfFile:path];
      if (info == nil) return std::nullopt;
      return BundleInfo{.executable = toStdString(plistString(info, @"CFBundleExecutable")),
                        .identifier = toStdString(plistString(info, @"CFBundleIdentifier"))};
    }
  }

  bool isQuarantined(const std::string& path) override {
#ifdef GNUSTEP
    (void)path;
    return false;
#else
    return ::getxattr(path.c_str(), "com.apple.quarantine", nullptr, 0, 0, 0) >= 0;
#endif
  }

  // spctl exits 0 for an application Gatekeeper lets run, and says why it would not otherwise.
  GatekeeperVerdict assessExecution(const std::string& bundle) override {
    const ProcessRun run =
        runTask("/usr/sbin/spctl", {"--assess", "--type", "execute", bundle}, kToolLimit);
    if (ranWell(run)) return GatekeeperVerdict::accepted;
    if (run.end != ProcessRun::End::exited) return GatekeeperVerdict::unknown;
    const std::string& said = run.standardError;
    for (const char* damage : {"damaged", "invalid", "modified", "sealed resource"}) {
      if (said.find(damage) != std::string::npos) return GatekeeperVerdict::damaged;
    }
    return said.find("rejected") != std::string::npos ? GatekeeperVerdict::rejected
                                                      : GatekeeperVerdict::unknown;
  }

  VolumeKind volumeKind(const std::string& path) override {
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0) return VolumeKind::unknown;
    // A mounted disk image is read-only unless it was made writable on purpose.
    return (volume.f_flag & ST_RDONLY) != 0 ? VolumeKind::readOnly : VolumeKind::writable;
  }

  bool copyBundle(const std::string& bundle, const std::string& destination) override {
    @autoreleasepool {
      NSFileManager* files = [NSFileManager defaultManager];
      NSString* target = toNSString(destination);
      NSString* partial = [target stringByAppendingString:@".copying"];
      NSString* previous = [target stringByAppendingString:@".previous"];
      [files removeItemAtPath:partial error:nullptr];
      // ditto makes the folders on the way, and keeps the signature, the attributes and the
      // quarantine, so that Gatekeeper judges the copy as it would the original.
      if (!ranWell(runTask("/usr/bin/ditto", {bundle, toStdString(partial)}, kToolLimit * 3))) {
        [files removeItemAtPath:partial error:nullptr];
        return false;
      }
      [files removeItemAtPath:previous error:nullptr];
      const bool hadOne = [files fileExistsAtPath:target] == YES;
      if (hadOne && [files moveItemAtPath:target toPath:previous error:nullptr] != YES) {
        [files removeItemAtPath:partial error:nullptr];
        return false;
      }
      if ([files moveItemAtPath:partial toPath:target error:nullptr] != YES) {
        if (hadOne) [files moveItemAtPath:previous toPath:target error:nullptr];
        [files removeItemAtPath:partial error:nullptr];
        return false;
      }
      if (hadOne) [files removeItemAtPath:previous error:nullptr];
      return true;
    }
  }

  void openSecuritySettings() override {
#ifndef GNUSTEP
    @autoreleasepool {
      // System Settings (13 and later) names the pane otherwise than System Preferences did.
      NSString* pane = version().major >= 13
                           ? @"x-apple.systempreferences:com.apple.settings.PrivacySecurity."
                             @"extension"
                           : @"x-apple.systempreferences:com.apple.preference.security?General";
      [[NSWorkspace sharedWorkspace] openURL:[NSURL URLWithString:pane]];
    }
#endif
  }
};

}  // namespace

std::unique_ptr<MacSystem> makeMacFacts() { return std::make_unique<MacFacts>(); }

}  // namespace velquarin::appkit
