/*
 * Carries out the launcher's platform services on Linux, mostly by passing calls to members and
 * helpers built around one set of paths. What needs a person goes through a user-interface module
 * reached over a table of C functions: panels and alerts get it from userInterface(), which also
 * claims the lock shared between launchers, while runProcess() and downloadFile() use it only if
 * it is already open. Without it, alerts go to standard error and downloads run without a window.
 * startRecord_ is shared by claimProjectorStart(), which claims it, and runProcess(), which
 * records the process id and releases it.
 */
#include "platform/linux/linux_platform.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/linux/executable_path.hpp"
#include "platform/linux/link_handler.hpp"
#include "platform/linux/passing_places.hpp"
#include "platform/linux/process_start.hpp"
#include "platform/linux/program_copy.hpp"
#include "platform/linux/startup_token.hpp"
#include "platform/linux/system_sha256.hpp"
#include "platform/linux/user_scope.hpp"
#include "platform/linux/web_page.hpp"
#include "platform/linux/xdg_directories.hpp"
#include "platform/posix/posix_files.hpp"
#include "platform/posix/private_folders.hpp"

#ifndef VELQUARIN_UI_MODULE_FILE_NAME
#error "VELQUARIN_UI_MODULE_FILE_NAME must name the user-interface module's file"
#endif

namespace velquarin {

namespace {

constexpr const char* kBoxTitle = "Velquarin";
constexpr const char* kPickerAccept = "Escolher";
constexpr const char* kPickerCancel = "Cancelar";
constexpr const char* kOk = "OK";
constexpr int kShownNothing = 1;

// An unknown folder stays an empty path; joining it anyway would give one at the root, such as
// /velquarin/launcher.conf.
std::string underFolder(const std::string& folder, const char* relative) {
  return folder.empty() ? std::string() : folder + "/" + relative;
}

// What the user would have read in the box, for whoever reads the launcher's standard error.
void printBox(const std::string& messageText, const std::string& informativeText) {
  (void)std::fprintf(stderr, "%s\n%s\n", messageText.c_str(), informativeText.c_str());
  (void)std::fflush(stderr);
}

}  // namespace

LinuxPlatformPaths defaultLinuxPlatformPaths() {
  LinuxPlatformPaths paths;
  paths.executable = runningExecutablePath();
  paths.settingsFile = underFolder(xdg::configHome(), "velquarin/launcher.conf");
  paths.projectorLog = underFolder(xdg::stateHome(), "velquarin/projector.log");
  paths.launcherLog = underFolder(xdg::stateHome(), "velquarin/launcher.log");
  const std::string runtime = xdg::runtimeDirectory();
  // Without a runtime folder, the lock and the start record both move to the state folder.
  const std::string lockFolder = runtime.empty() ? xdg::stateHome() : runtime;
  paths.interactionLock = underFolder(lockFolder, "velquarin/ui.lock");
  paths.startRecord = underFolder(lockFolder, "velquarin/last-start");
  paths.home = xdg::homeDirectory();
  paths.dataHome = xdg::dataHome();
  paths.downloads = downloadsFolder(xdg::configHome(), paths.home);
  if (!paths.executable.empty()) {
    paths.uiModule = parentFolder(paths.executable) + "/" VELQUARIN_UI_MODULE_FILE_NAME;
  }
  return paths;
}

// The later members are built from paths_, since the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so paths_ must stay declared before
// them.
LinuxPlatform::LinuxPlatform(std::vector<std::string> arguments, LinuxPlatformPaths paths)
    : arguments_(std::move(arguments)),
      paths_(std::move(paths)),
      settings_(paths_.settingsFile),
      launcherLog_(paths_.launcherLog),
      interactionLock_(paths_.interactionLock),
      startRecord_(paths_.startRecord),
      archives_(paths_.archiveLibrary),
      userInterface_(paths_.uiModule) {}

// Changes only the place reported with the result; the write itself has been attempted by then.
SettingsWrite LinuxPlatform::placedForUser(SettingsWrite write) {
  write.place = xdg::pathForUser(write.place);
  return write;
}

std::optional<std::string> LinuxPlatform::stringForKey(const std::string& key) {
  return settings_.stringForKey(key);
}

SettingsWrite LinuxPlatform::setStringForKey(const std::string& value, const std::string& key) {
  return placedForUser(settings_.setStringForKey(value, key));
}

SettingsWrite LinuxPlatform::removeValueForKey(const std::string& key) {
  return placedForUser(settings_.removeKey(key));
}

std::string LinuxPlatform::bundlePath() {
  // Never empty: the projectors beside the launcher are looked for relative to it, and a relative
  // path would be looked for in whatever folder the launcher was started from.
  return paths_.executable.empty() ? std::string("/") : paths_.executable;
}

// stat follows symbolic links, so a dangling link counts as missing, as does a path that cannot be
// reached; a folder counts as existing.
bool LinuxPlatform::fileExistsAtPath(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

FileKind LinuxPlatform::fileKindAtPath(const std::string& path) {
  return posix::fileKindAtPath(path);
}

ExecutablePermission LinuxPlatform::makeExecutableForOwner(const std::string& path) {
  return posix::makeExecutableForOwner(path);
}

std::optional<std::string> LinuxPlatform::readFileStart(const std::string& path, std::size_t most) {
  return posix::readFileStart(path, most);
}

std::string LinuxPlatform::userFolderPath(UserFolder folder) {
  switch (folder) {
    case UserFolder::home:
      return paths_.home;
    case UserFolder::data:
      return paths_.dataHome;
    case UserFolder::localData:
      break;
  }
  return {};
}

// Device and inode together identify a file, so names joined by a symbolic or hard link compare
// equal although their text differs. If stat fails on either path, the answer is false.
bool LinuxPlatform::isSameFile(const std::string& path, const std::string& otherPath) {
  struct stat one {};
  struct stat other {};
  return ::stat(path.c_str(), &one) == 0 && ::stat(otherPath.c_str(), &other) == 0 &&
         one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool LinuxPlatform::isInPassingPlace(const std::string& path) {
  return velquarin::isInPassingPlace(path, passingFolders(paths_.downloads, paths_.home));
}

// The namespace must be written out: inside the class the bare name finds this method, which takes
// the same arguments and would call itself without end.
bool LinuxPlatform::copyProgramForUser(const std::string& source, const std::string& destination) {
  return velquarin::copyProgramForUser(source, destination);
}

const VelquarinUiFunctions* LinuxPlatform::userInterface() {
  // Another launcher's picker or box is up: this one shows nothing rather than a second one.
  // Claimed only where something could be shown at all, so that a launcher without a display
  // leaves no lock file behind.
  const VelquarinUiFunctions* functions = userInterface_.functions();
  if (functions != nullptr && !interactionLock_.claim()) functions = nullptr;
  // A missing interface and a lock held by another launcher both end here, so the exit status is
  // set in either case.
  if (functions == nullptr) application_.setExitStatus(kShownNothing);
  return functions;
}

OpenPanelResponse LinuxPlatform::runOpenPanel(const OpenPanelRequest& request) {
  const VelquarinUiFunctions* ui = userInterface();
  if (ui == nullptr) return {.result = 0, .paths = {}, .shown = false};
  // The picker offers files only; one file type at most becomes its filter.
  const std::string pattern =
      request.allowedFileTypes.empty() ? std::string() : "*." + request.allowedFileTypes.front();
  // The struct borrows its pointers, so request and pattern must outlive choosePath(). The file
  // type dir gives the pattern *.dir; no type gives an empty one, for which the module adds no
  // filter.
  const VelquarinUiPicker picker{
      .title = request.title.c_str(),
      .message = request.message.c_str(),
      .acceptLabel = kPickerAccept,
      .cancelLabel = kPickerCancel,
      .filterPattern = pattern.c_str(),
      .filterName = request.fileTypesName.c_str(),
      .startsInDownloadsFolder = request.startsInDownloadsFolder ? 1 : 0,
  };
  char* path = nullptr;
  OpenPanelResponse response;
  if (ui->choosePath(&picker, &path) != 0 && path != nullptr) {
    response.result = 1;
    response.paths.emplace_back(path);
  }
  // The module allocated the text, so its own freeText() must release it, and only after the path
  // has been stored.
  if (path != nullptr) ui->freeText(path);
  return response;
}

void LinuxPlatform::runAlert(const std::string& messageText, const std::string& informativeText) {
  (void)runAlertWithButtons({.messageText = messageText,
                             .informativeText = informativeText,
                             .buttons = {kOk},
                             .defaultButton = 0,
                             .cancelButton = 0});
}

std::size_t LinuxPlatform::runAlertWithButtons(const AlertRequest& request) {
  const VelquarinUiFunctions* ui = userInterface();
  // With no window the caller gets the same answer as for a dismissed box, so cancelButton does
  // not prove that anyone saw it.
  if (ui == nullptr) {
    printBox(request.messageText, request.informativeText);
    return request.cancelButton;
  }
  // These pointers lead into request.buttons, and the box points into this vector; both must stay
  // unchanged until showBox() returns. The order matters, because the module answers with an index
  // into it.
  std::vector<const char*> buttons;
  buttons.reserve(request.buttons.size());
  for (const std::string& button : request.buttons) buttons.push_back(button.c_str());
  const VelquarinUiBox box{
      .windowTitle = kBoxTitle,
      .primaryText = request.messageText.c_str(),
      .secondaryText = request.informativeText.c_str(),
      .buttons = buttons.data(),
      .buttonCount = buttons.size(),
      .defaultButton = request.defaultButton,
      .cancelButton = request.cancelButton,
  };
  return ui->showBox(&box);
}

void LinuxPlatform::showInformation(const std::string& text) {
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
  (void)std::fflush(stdout);
}

PlatformStatus LinuxPlatform::platformStatus() {
  PlatformStatus status;
  status.settingsPlace = xdg::pathForUser(paths_.settingsFile);
  status.projectorLogPlace = xdg::pathForUser(paths_.projectorLog);
  status.launcherLogPlace = xdg::pathForUser(paths_.launcherLog);
  // This runs xdg-mime and can wait some seconds for it, so asking for the status is not cheap.
  const LinkHandlerFacts handler = findLinkHandler(paths_.executable);
  status.linkHandler = handler.desktopEntry;
  status.linkHandlerIsThisLauncher = handler.runsThisExecutable;
  return status;
}

void LinuxPlatform::appendLauncherLog(const std::string& event) {
  (void)launcherLog_.append(event);
}

ProcessRun LinuxPlatform::runProcess(const std::string& launchPath,
                                     const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds limit) {
  // A window the launcher showed has used the browser's activation token up; the module makes a
  // fresh one for the projector.
  const VelquarinUiFunctions* ui = userInterface_.openedFunctions();
  std::optional<std::string> freshToken;
  if (ui != nullptr) {
    if (char* token = ui->startupToken(launchPath.c_str())) {
      freshToken = token;
      ui->freeText(token);
    }
  }
  // The callback records the process id before the process is moved into its own scope. It holds
  // launchPath by reference, so it must not be called after this method returns.
  ProcessRun run = startAndWatchProcess(
      launchPath, arguments, limit, paths_.projectorLog, xdg::pathForUser(paths_.projectorLog),
      projectorEnvironment(currentEnvironment(), ui != nullptr, freshToken),
      [this, &launchPath](pid_t pid) {
        startRecord_.record(pid);
        (void)moveIntoScopeOfItsOwn(pid, launchPath);
      });
  // Comes after the watch has returned, whatever its result, so the record is not let go while the
  // watch runs.
  startRecord_.release();
  return run;
}

bool LinuxPlatform::claimProjectorStart(const std::string& target,
                                        std::chrono::milliseconds within) {
  return startRecord_.claim(target, within);
}

DownloadResult LinuxPlatform::downloadFile(const DownloadRequest& request) {
  const VelquarinUiFunctions* ui = userInterface_.openedFunctions();
  // A window is used only if the module is open and offers one; otherwise the download runs to its
  // end inside this call.
  if (ui == nullptr || ui->showProgress == nullptr) return downloader_.download(request);
  if (!downloader_.start(request)) return downloader_.finish();
  // The module takes a plain function and one context pointer, so the poll lambda can capture
  // nothing and finds what it needs here. Living on this stack frame is enough, because
  // showProgress() returns only when polling has stopped.
  struct Shown {
    CurlDownloader& downloader;
    const DownloadRequest& request;
  } shown{downloader_, request};
  const VelquarinUiProgress window{
      .windowTitle = request.windowTitle.c_str(),
      .cancelLabel = request.cancelButton.c_str(),
      .context = &shown,
      .poll = [](void* context, double* fraction, char* text, std::size_t textSize) -> int {
        auto& [downloader, asked] = *static_cast<Shown*>(context);
        // Short, so that the window answers the user between the network's waits.
        constexpr std::chrono::milliseconds kWait{20};
        // Zero tells the window that the work has ended, well or not; it then closes and
        // showProgress() returns 0.
        if (!downloader.step(kWait)) return 0;
        const DownloadProgress progress = downloader.progress();
        // A total of 0 means unknown and must not become a divisor: the fraction is then -1, on
        // which the bar pulses. With 512 of 2048 bytes received it is 0.25.
        const std::optional<std::uint64_t> total =
            progress.total > 0 ? std::optional<std::uint64_t>(progress.total) : std::nullopt;
        *fraction =
            total ? static_cast<double>(progress.received) / static_cast<double>(*total) : -1.0;
        // The line may be longer than the window's buffer: snprintf cuts it and ends it with a
        // null, leaving 127 bytes of 128. A character cut in two is made valid by the module
        // before it is shown.
        const std::string line =
            asked.progressText ? asked.progressText(progress.received, total) : std::string();
        (void)std::snprintf(text, textSize, "%s", line.c_str());
        return 1;
      },
  };
  // Nonzero means that the user cancelled or closed the window. The download is stopped before
  // finish(), which gives the result on both paths.
  if (ui->showProgress(&window) != 0) downloader_.cancel();
  return downloader_.finish();
}

// Qualified so that the call reaches the free function instead of this method again.
std::optional<std::string> LinuxPlatform::fileSha256(const std::string& path) {
  return velquarin::fileSha256(path);
}

bool LinuxPlatform::openWebPage(const std::string& url) { return openWebPageInBrowser(url); }

bool LinuxPlatform::removeFile(const std::string& path) {
  // A file that is already gone counts as removed. errno is read only after unlink has failed,
  // since a success does not reset it.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::unique_ptr<PlatformServices> makeLinuxPlatform(int argc, char** argv) {
  // The watch needs the projector's end: a starter that ignored SIGCHLD would have the kernel
  // reap it unseen.
  (void)::signal(SIGCHLD, SIG_DFL);
  // The list includes argv[0], so what the user passed starts at index 1.
  return std::make_unique<LinuxPlatform>(std::vector<std::string>(argv, argv + argc),
                                         defaultLinuxPlatformPaths());
}

}  // namespace velquarin
