#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/settings_file.hpp"
#include "platform/linux/user_interface.hpp"
#include "platform/plain/plain_application.hpp"
#include "platform/platform_services.hpp"

namespace velquarin {

// Where the Linux launcher finds and keeps its files.
struct LinuxPlatformPaths {
  std::string executable;  // what bundlePath() gives
  std::string settingsFile;
  std::string projectorLog;
  std::string uiModule;  // an absolute path; loaded only when something must be shown
};

// The running executable with the user-interface module beside it,
// $XDG_CONFIG_HOME/velquarin/launcher.conf and $XDG_STATE_HOME/velquarin/projector.log.
LinuxPlatformPaths defaultLinuxPlatformPaths();

// The desktop on Linux without a toolkit of its own: the picker and the boxes come from the
// user-interface module. Without it (no module, no GTK, no display) a box's texts go to standard
// error, a picker counts as cancelled, and run() ends with status 1.
class LinuxPlatform final : public PlatformServices {
 public:
  LinuxPlatform(std::vector<std::string> arguments, LinuxPlatformPaths paths);

  void sharedApplication() override {}
  void setActivationPolicy(ActivationPolicy /*policy*/) override {}
  void setDelegate(ApplicationDelegate& delegate) override { application_.setDelegate(delegate); }
  int run() override { return application_.run(); }
  void terminate() override { application_.terminate(); }

  std::vector<std::string> processArguments() override { return arguments_; }
  void dispatchAfter(std::chrono::nanoseconds delay, std::function<void()> work) override {
    application_.dispatchAfter(delay, std::move(work));
  }

  std::optional<std::string> stringForKey(const std::string& key) override;
  void setStringForKey(const std::string& value, const std::string& key) override;

  std::string bundlePath() override;
  bool fileExistsAtPath(const std::string& path) override;
  FileKind fileKindAtPath(const std::string& path) override;
  bool makeExecutableForOwner(const std::string& path) override;

  OpenPanelResponse runOpenPanel(const OpenPanelRequest& request) override;
  void runAlert(const std::string& messageText, const std::string& informativeText) override;
  std::size_t runAlertWithButtons(const AlertRequest& request) override;

  ProcessRun runProcess(const std::string& launchPath, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds limit) override;

 private:
  // The module's functions, or null after noting that the user could not be shown something.
  const VelquarinUiFunctions* userInterface();

  PlainApplication application_;
  std::vector<std::string> arguments_;
  LinuxPlatformPaths paths_;
  SettingsFile settings_;
  UserInterface userInterface_;
};

// The launcher's platform for this process: argv as the process arguments, the default paths.
std::unique_ptr<PlatformServices> makeLinuxPlatform(int argc, char** argv);

}  // namespace velquarin
