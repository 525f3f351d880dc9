// The Windows launcher as a build with a download configured makes it: the same code, with the
// address of the end-to-end case's loopback server and the hash of the test projector it serves.
#include <windows.h>

#include <memory>

#include "app/launch_rules.hpp"
#include "app/run_launcher.hpp"
#include "download_source.hpp"
#include "platform/windows/windows_platform.hpp"
#include "projector/projector_profile.hpp"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  (void)SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  (void)SetDllDirectoryW(L"");
  const std::unique_ptr<velquarin::PlatformServices> platform = velquarin::makeWindowsPlatform();
  velquarin::ProjectorProfile profile = velquarin::kWindowsProjectorProfile;
  profile.download = {.url = VELQUARIN_E2E_DOWNLOAD_URL,
                      .sha256 = kE2eDownloadSha256,
                      .helpUrl = VELQUARIN_E2E_HELP_URL};
  return velquarin::runLauncher(*platform, profile, velquarin::kWindowsLaunchRules);
}
