#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_services.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

// The most a download may bring: far more than any projector.
inline constexpr std::uint64_t kMostDownloadBytes = std::uint64_t{256} << 20;

inline constexpr std::string_view kDownloadButton = "Baixar o Flash Player";
inline constexpr std::string_view kHelpButton = "Ajuda";

bool offersDownload(const ProjectorProfile& profile);

// Runs a box about the projector, with "Ajuda" before its "Cancelar" (or last) where the build
// names a help page: that button opens the page and leaves the box where it is. The index is of
// the box's own buttons.
std::size_t runProjectorBox(PlatformServices& platform, const ProjectorProfile& profile,
                            const AlertRequest& box);

// A box with one button, with "Ajuda" beside it where the build names a help page.
void showProjectorMessage(PlatformServices& platform, const ProjectorProfile& profile,
                          const std::string& messageText, const std::string& informativeText);

// What the user chose in a box that offers the download.
enum class ProjectorSource { download, pick, cancel };

// The box that says no projector was found, with the download as its default.
ProjectorSource askForProjectorSource(PlatformServices& platform, const ProjectorProfile& profile);

// How fetching the build's projector ended.
struct DownloadedProjector {
  enum class Outcome { placed, pick, cancelled };
  Outcome outcome = Outcome::cancelled;
  std::string path;  // when placed: the projector to start
};

// Fetches the build's projector, checks its hash and puts it in place; a failure is a box that
// offers another try, the picker, or to give up.
DownloadedProjector downloadProjector(PlatformServices& platform, const ProjectorProfile& profile);

// "3,2 de 16,4 MB", or "3,2 MB" while the size is unknown.
std::string downloadProgressText(std::uint64_t received, std::optional<std::uint64_t> total);

// The last part of the address's path: the name the file is kept under.
std::string_view downloadFileName(std::string_view url);

}  // namespace velquarin
