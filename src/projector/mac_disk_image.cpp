#include "projector/mac_disk_image.hpp"

#include <chrono>
#include <utility>
#include <vector>

#include "projector/path_components.hpp"

namespace velquarin {

namespace {

// hdiutil checks an image before attaching it; a large one on a slow disk takes a while.
constexpr std::chrono::seconds kToolLimit{120};

bool ranWell(PlatformServices& platform, std::string_view tool,
             const std::vector<std::string>& arguments) {
  const ProcessRun run = platform.runProcess(std::string(tool), arguments, kToolLimit);
  return run.end == ProcessRun::End::exited && run.status == 0;
}

// Detached however the copy went; forced when a plain detach is refused (a Finder window open on
// it, say), so that no image of the launcher's stays attached.
class AttachedImage {
 public:
  AttachedImage(PlatformServices& platform, const std::string& image, std::string mountPoint)
      : platform_(platform), mountPoint_(std::move(mountPoint)) {
    attached_ = ranWell(
        platform_, kHdiutil,
        {"attach", "-nobrowse", "-readonly", "-noautoopen", "-mountpoint", mountPoint_, image});
  }
  ~AttachedImage() {
    if (attached_ && !ranWell(platform_, kHdiutil, {"detach", mountPoint_})) {
      (void)ranWell(platform_, kHdiutil, {"detach", "-force", mountPoint_});
    }
  }
  AttachedImage(const AttachedImage&) = delete;
  AttachedImage& operator=(const AttachedImage&) = delete;

  bool attached() const { return attached_; }

 private:
  PlatformServices& platform_;
  std::string mountPoint_;
  bool attached_ = false;
};

}  // namespace

BundleCopy copyBundleOut(PlatformServices& platform, const std::string& archive,
                         std::string_view bundleName, const std::string& folder,
                         const std::string& mountPoint) {
  const std::string copy = appendPathComponent(folder, bundleName);
  if (hasPathExtension(archive, "zip")) {
    // Unpacked beside the bundle's place; a zip holding anything else leaves no bundle there.
    if (!ranWell(platform, kDitto, {"-x", "-k", archive, folder})) return BundleCopy::notAnImage;
    return platform.fileExistsAtPath(copy) ? BundleCopy::copied : BundleCopy::noBundle;
  }
  const AttachedImage image(platform, archive, mountPoint);
  if (!image.attached()) return BundleCopy::notAnImage;
  const std::string inside = appendPathComponent(mountPoint, bundleName);
  if (!platform.fileExistsAtPath(inside)) return BundleCopy::noBundle;
  return ranWell(platform, kDitto, {inside, copy}) ? BundleCopy::copied : BundleCopy::copyFailed;
}

}  // namespace velquarin
