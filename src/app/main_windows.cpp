// The Windows launcher: a GUI program without a window of its own, started by the scheme's
// "<exe>" "%1".
#include <windows.h>

#include <memory>

#include "app/launch_rules.hpp"
#include "app/run_launcher.hpp"
#include "platform/windows/windows_platform.hpp"
#include "projector/projector_profile.hpp"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  // Before anything loads a DLL at run time: only System32, never the working folder (a browser's
  // download folder, say) nor a folder named in PATH.
  (void)SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  (void)SetDllDirectoryW(L"");

  const std::unique_ptr<velquarin::PlatformServices> platform = velquarin::makeWindowsPlatform();
  return velquarin::runLauncher(*platform, velquarin::kWindowsProjectorProfile,
                                velquarin::kWindowsLaunchRules);
}
