#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/archive_reader.hpp"
#include "platform/linux/curl_download.hpp"
#include "platform/linux/interaction_lock.hpp"
#include "platform/linux/settings_file.hpp"
#include "platform/linux/start_record.hpp"
#include "platform/linux/user_interface.hpp"
#include "platform/plain/plain_application.hpp"
#include "platform/platform_services.hpp"
#include "platform/posix/launcher_log.hpp"

namespace velquarin {

// Where the Linux launcher finds and keeps its files.
struct LinuxPlatformPaths {
  std::string executable;  // what bundlePath() gives
  std::string settingsFile;
  std::string projectorLog;
  std::string launcherLog;
  std::string interactionLock;  // held while a picker or a box may be shown
  std::string startRecord;      // the last projector started, beside the lock
  std::string uiModule;         // an absolute path; loaded only when something must be shown
  std::string home;
  std::string dataHome;
  std::string downloads;  // where a pick is copied from into the data folder
  std::string archiveLibrary = "libarchive.so.13";
};

// The running executable with the user-interface module beside it,
// $XDG_CONFIG_HOME/velquarin/launcher.conf, $XDG_STATE_HOME/velquarin/projector.log and
// launcher.log beside it, and the lock in $XDG_RUNTIME_DIR/velquarin (else the state folder).
LinuxPlatformPaths defaultLinuxPlatformPaths();

// The desktop on Linux without a toolkit of its own: the picker and the boxes come from the
// user-interface module. Without it (no module, no GTK, no display) a box's texts go to standard
// error, a picker counts as cancelled, and run() ends with status 1. So it is too while another
// launcher of the user shows a picker or a box: one at a time.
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
  SettingsWrite setStringForKey(const std::string& value, const std::string& key) override;
  SettingsWrite removeValueForKey(const std::string& key) override;

  std::string bundlePath() override;
  bool fileExistsAtPath(const std::string& path) override;
  FileKind fileKindAtPath(const std::string& path) override;
  ExecutablePermission makeExecutableForOwner(const std::string& path) override;
  std::optional<std::string> readFileStart(const std::string& path, std::size_t most) override;
  std::string userFolderPath(UserFolder folder) override;
  bool isSameFile(const std::string& path, const std::string& otherPath) override;
  bool isInPassingPlace(const std::string& path) override;
  bool copyProgramForUser(const std::string& source, const std::string& destination) override;
  bool claimProjectorStart(const std::string& target, std::chrono::milliseconds within) override;

  OpenPanelResponse runOpenPanel(const OpenPanelRequest& request) override;
  void runAlert(const std::string& messageText, const std::string& informativeText) override;
  std::size_t runAlertWithButtons(const AlertRequest& request) override;
  void showInformation(const std::string& text) override;
  PlatformStatus platformStatus() override;
  void appendLauncherLog(const std::string& event) override;

  ProcessRun runProcess(const std::string& launchPath, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds limit) override;

  DownloadResult downloadFile(const DownloadRequest& request) override;
  std::optional<std::string> fileSha256(const std::string& path) override;
  bool openWebPage(const std::string& url) override;
  bool removeFile(const std::string& path) override;
  ArchiveAccess* archiveAccess() override { return &archives_; }

 private:
  // The module's functions, or null after noting that the user could not be shown something.
  const VelquarinUiFunctions* userInterface();
  static SettingsWrite placedForUser(SettingsWrite write);

  PlainApplication application_;
  std::vector<std::string> arguments_;
  LinuxPlatformPaths paths_;

  SettingsFile settings_;
  LauncherLog launcherLog_;
  InteractionLock interactionLock_;
  StartRecord startRecord_;
  ArchiveReader archives_;
  CurlDownloader downloader_;
  UserInterface userInterface_;
};

// The launcher's platform for this process: argv as the process arguments, the default paths.
std::unique_ptr<PlatformServices> makeLinuxPlatform(int argc, char** argv);

}  // namespace velquarin
