/*
 * Turns a picked disk image into a usable pick. It attaches the image, insists on exactly one
 * application inside, asks the user, and hands that application to examineMacBundle with copying
 * turned on. The image stays attached from the successful attach until examineDiskImagePick
 * returns, because a guard object owns the detach.
 */
#include "projector/mac_disk_image_pick.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "projector/mac_pick.hpp"
#include "projector/path_components.hpp"
#include "projector/projector_location.hpp"

namespace velquarin {

namespace {

constexpr const char* kOpenItInTheFinder =
    "Abra-a no Finder e escolha o Flash Player de dentro; o Inicializador guarda uma cópia dele.";

// Detaches the image on every way out of the examination.
class AttachedImage {
 public:
  // Build it only after a successful attach: the destructor detaches without checking.
  AttachedImage(DiskImageAccess& images, std::string mountPoint)
      : images_(images), mountPoint_(std::move(mountPoint)) {}
  // A second guard for the same mount point would detach it twice.
  AttachedImage(const AttachedImage&) = delete;
  AttachedImage& operator=(const AttachedImage&) = delete;
  ~AttachedImage() { images_.detachDiskImage(mountPoint_); }

  const std::string& mountPoint() const { return mountPoint_; }

 private:
  DiskImageAccess& images_;
  std::string mountPoint_;
};

bool userWantsTheCopy(PlatformServices& platform, const std::string& folder) {
  constexpr std::size_t kCopy = 0;
  constexpr std::size_t kCancel = 1;
  const AlertRequest offer{
      .messageText = "Esta imagem de disco contém o Flash Player.",
      .informativeText = "Ele pode ser copiado para " + folder + " e usado a partir de lá.",
      .buttons = {"Copiar e usar", "Cancelar"},
      .defaultButton = kCopy,
      .cancelButton = kCancel,
  };
  // Any answer but the first button counts as a no.
  return platform.runAlertWithButtons(offer) == kCopy;
}

}  // namespace

PickExamination examineDiskImagePick(PlatformServices& platform, const ProjectorProfile& profile,
                                     const std::string& image) {
  DiskImageAccess* images = platform.diskImageAccess();
  // No disk image support and a failed attach both end as an empty mount point, so one refusal
  // serves both.
  const std::optional<std::string> mountPoint =
      images == nullptr ? std::nullopt : images->attachDiskImage(image);
  if (!mountPoint) {
    return refusedPick("Esta é uma imagem de disco, e ela não pôde ser aberta aqui.",
                       kOpenItInTheFinder);
  }
  const AttachedImage attached(*images, *mountPoint);
  const std::vector<std::string> applications = images->applicationsIn(attached.mountPoint());
  // With several applications there is no rule for choosing one, so the user chooses in the
  // Finder.
  if (applications.size() != 1) {
    return refusedPick(applications.empty() ? "Esta imagem de disco não contém um aplicativo."
                                            : "Esta imagem de disco contém mais de um aplicativo.",
                       kOpenItInTheFinder);
  }
  // copyToOwnPlace tries this same first bundled path before the user's own folder.
  const std::string place =
      pathForUser(platform, deleteLastPathComponent(firstBundledPath(platform, profile)));
  // Cancelling gives a default result instead of a refusal, and the guard still detaches.
  if (!userWantsTheCopy(platform, place)) return {};
  // Judged like any pick; one that passes is copied off before the image goes.
  return examineMacBundle(platform, profile, applications.front(), true);
}

}  // namespace velquarin
