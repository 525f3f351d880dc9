#include "platform/windows/windows_platform.hpp"

#include <windows.h>

#include <knownfolders.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/plain/plain_application.hpp"
#include "platform/windows/com_apartment.hpp"
#include "platform/windows/interaction_lock.hpp"
#include "platform/windows/launcher_log.hpp"
#include "platform/windows/link_handler.hpp"
#include "platform/windows/module_path.hpp"
#include "platform/windows/open_dialog.hpp"
#include "platform/windows/process_arguments.hpp"
#include "platform/windows/process_watch.hpp"
#include "platform/windows/program_files.hpp"
#include "platform/windows/program_machines.hpp"
#include "platform/windows/progress_dialog.hpp"
#include "platform/windows/registry_settings.hpp"
#include "platform/windows/start_record.hpp"
#include "platform/windows/task_dialog.hpp"
#include "platform/windows/ui_libraries.hpp"
#include "platform/windows/web_download.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/windows_files.hpp"

namespace velquarin {

namespace {

constexpr const wchar_t* kLinkScheme = L"velquarin-local";
// Below the user's local application data (not roaming: the log is of this PC).
constexpr const wchar_t* kLauncherLogRelative = L"\\Velquarin\\launcher.log";
constexpr const wchar_t* kStartRecordRelative = L"\\Velquarin\\last-start";
// The status of a launcher that had something to show while another launcher showed something.
constexpr int kShownNothing = 1;

// How often a download without a window is looked at.
constexpr DWORD kWaitMs = 100;

// Only a web page is handed to the shell, which would run a program named there.
bool startsWithWebScheme(std::wstring_view url) {
  constexpr std::array kSchemes = {std::wstring_view(L"https://"), std::wstring_view(L"http://")};
  return std::any_of(kSchemes.begin(), kSchemes.end(), [url](std::wstring_view scheme) {
    return url.substr(0, scheme.size()) == scheme;
  });
}

// The settings' key as the registry editor shows it.
std::string settingsPlace() {
  return "HKEY_CURRENT_USER\\" + windows::toUtf8Replacing(windows::kSettingsKey);
}

SettingsWrite settingsResult(bool done) {
  if (done) return {};
  return {.result = SettingsWrite::Result::failed, .place = settingsPlace()};
}

class WindowsPlatform final : public PlatformServices, public WindowsMachineList {
 public:
  void sharedApplication() override {}
  // Without windows of its own the launcher shows nowhere but in its boxes.
  void setActivationPolicy(ActivationPolicy /*policy*/) override {}
  void setDelegate(ApplicationDelegate& delegate) override { application_.setDelegate(delegate); }
  int run() override { return application_.run(); }
  void terminate() override { application_.terminate(); }

  std::vector<std::string> processArguments() override {
    return windows::commandLineArguments(GetCommandLineW());
  }
  void dispatchAfter(std::chrono::nanoseconds delay, std::function<void()> work) override {
    application_.dispatchAfter(delay, std::move(work));
  }

  std::optional<std::string> stringForKey(const std::string& key) override {
    return settings_.read(key);
  }
  // The registry keeps what it was given by the time the call returns.
  SettingsWrite setStringForKey(const std::string& value, const std::string& key) override {
    return settingsResult(settings_.write(key, value));
  }
  SettingsWrite removeValueForKey(const std::string& key) override {
    return settingsResult(settings_.remove(key));
  }

  // A path that UTF-8 cannot carry becomes one with U+FFFD in it, which names nothing there, so the
  // launcher finds no projector beside itself rather than one somewhere else.
  std::string bundlePath() override { return windows::toUtf8Replacing(windows::executablePath()); }
  bool fileExistsAtPath(const std::string& path) override {
    return windows::fileKindAtPath(path) != FileKind::missing;
  }
  FileKind fileKindAtPath(const std::string& path) override {
    return windows::fileKindAtPath(path);
  }
  // No execute bit to set on Windows; the Windows profile never asks.
  ExecutablePermission makeExecutableForOwner(const std::string& /*path*/) override {
    return ExecutablePermission::unsupported;
  }
  std::optional<std::string> readFileStart(const std::string& path, std::size_t most) override {
    return windows::readFileStart(path, most);
  }
  // The Windows profile copies a pick into the local application data only, and Windows users
  // read their paths whole: there is no "~" for the home folder to become.
  std::string userFolderPath(UserFolder folder) override {
    if (folder != UserFolder::localData) return {};
    return windows::toUtf8Replacing(knownFolder(FOLDERID_LocalAppData));
  }
  bool isSameFile(const std::string& path, const std::string& otherPath) override {
    const std::optional<std::wstring> one = windows::toWide(path);
    const std::optional<std::wstring> other = windows::toWide(otherPath);
    return one && other && windows::isSameFile(*one, *other);
  }
  std::string programProductName(const std::string& path) override {
    const std::optional<std::wstring> wide = windows::toWide(path);
    return wide ? windows::programProductName(*wide) : std::string();
  }
  bool isInPassingPlace(const std::string& path) override {
    const std::optional<std::wstring> wide = windows::toWide(path);
    return wide && windows::isInPassingPlace(
                       *wide, {knownFolder(FOLDERID_Downloads), windows::temporaryFolder()});
  }
  bool copyProgramForUser(const std::string& source, const std::string& destination) override {
    const std::optional<std::wstring> from = windows::toWide(source);
    const std::optional<std::wstring> to = windows::toWide(destination);
    return from && to && windows::copyFileDurably(*from, *to);
  }

  OpenPanelResponse runOpenPanel(const OpenPanelRequest& request) override {
    if (!mayShow()) return {};
    return windows::runOpenDialog(ui_, com_, request);
  }
  void runAlert(const std::string& messageText, const std::string& informativeText) override {
    (void)runAlertWithButtons({.messageText = messageText,
                               .informativeText = informativeText,
                               .buttons = {"OK"},
                               .defaultButton = 0,
                               .cancelButton = 0});
  }
  std::size_t runAlertWithButtons(const AlertRequest& request) override {
    if (!mayShow()) return request.cancelButton;
    return windows::runTaskDialog(request, ui_);
  }

  // No console to write to: the text goes into a box, under the product's name as Windows users
  // see it everywhere else, wide enough that a path or an option's line seldom wraps.
  void showInformation(const std::string& text) override {
    if (!mayShow()) return;
    std::string shown = text;
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    constexpr unsigned kInformationWidth = 340;  // dialog units: about 510 pixels at 100 %
    (void)windows::runTaskDialog({.messageText = "Inicializador Velquarin",
                                  .informativeText = shown,
                                  .buttons = {"OK"},
                                  .defaultButton = 0,
                                  .cancelButton = 0},
                                 ui_, kInformationWidth);
  }
  PlatformStatus platformStatus() override {
    PlatformStatus status;
    status.settingsPlace = settingsPlace();
    status.launcherLogPlace = windows::toUtf8Replacing(launcherLogPath());
    const windows::LinkHandlerFacts handler =
        windows::findLinkHandler(ui_, kLinkScheme, windows::executablePath());
    status.linkHandler = windows::toUtf8Replacing(handler.command);
    status.linkHandlerIsThisLauncher = handler.runsProgram;
    return status;
  }
  void appendLauncherLog(const std::string& event) override {
    (void)windows::LauncherLog(launcherLogPath()).append(event);
  }

  ProcessRun runProcess(const std::string& launchPath, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds limit) override {
    ProcessRun run = windows::startAndWatchProcess(
        launchPath, arguments, limit, [this](void* process) { startRecord().record(process); });
    startRecord().release();
    return run;
  }
  bool claimProjectorStart(const std::string& target, std::chrono::milliseconds within) override {
    return startRecord().claim(target, within);
  }

  // WinHTTP on a thread of its own, the task dialog's progress on this one.
  DownloadResult downloadFile(const DownloadRequest& request) override {
    windows::DownloadState state;
    windows::WinHttpDownload download;
    DownloadResult result;
    std::thread worker([&] { result = download.run(request, state); });
    const auto poll = [&state, &request] {
      windows::ProgressReading reading;
      reading.ended = state.finished.load();
      const std::uint64_t received = state.received.load();
      const std::uint64_t total = state.total.load();
      constexpr std::uint64_t kPermille = 1000;
      if (total > 0) reading.permille = static_cast<int>(received * kPermille / total);
      if (request.progressText) {
        reading.text =
            windows::toWide(
                request.progressText(received, total > 0 ? std::optional(total) : std::nullopt))
                .value_or(std::wstring());
      }
      return reading;
    };
    const bool cancelled =
        mayShow() &&
        windows::runProgressDialog(windows::toWide(request.windowTitle).value_or(L""),
                                   windows::toWide(request.cancelButton).value_or(L""), ui_, poll);
    if (!cancelled) {
      while (!state.finished.load()) Sleep(kWaitMs);
    } else {
      download.cancel();
    }
    worker.join();
    if (cancelled) return {.outcome = DownloadOutcome::cancelled, .detail = {}};
    return result;
  }
  std::optional<std::string> fileSha256(const std::string& path) override {
    return windows::fileSha256(path);
  }
  // The user's browser, through the shell, without a command line of the launcher's making.
  bool openWebPage(const std::string& url) override {
    const windows::ShellFunctions* shell = ui_.shell();
    const std::optional<std::wstring> address = windows::toWide(url);
    if (shell == nullptr || !address || !startsWithWebScheme(*address)) return false;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = address->c_str();
    info.nShow = SW_SHOWNORMAL;
    return shell->ShellExecuteExW(&info) != FALSE;
  }
  bool removeFile(const std::string& path) override {
    const std::optional<std::wstring> wide = windows::toWide(path);
    return wide && (DeleteFileW(wide->c_str()) != FALSE || GetLastError() == ERROR_FILE_NOT_FOUND);
  }

  // Every archive is to be extracted by the user on Windows: it offers no ArchiveAccess.
  WindowsMachineList* windowsMachineList() override { return this; }
  std::vector<std::uint16_t> windowsProgramMachines() override {
    if (!machines_) machines_ = windows::runnableMachines();
    return *machines_;
  }

 private:
  // One picker or box at a time among this user's launchers: a launcher that must show one while
  // another does shows nothing, and ends as if it had been cancelled.
  bool mayShow() {
    if (interaction_.claim()) return true;
    application_.setExitStatus(kShownNothing);
    return false;
  }

  // Found when first needed: asking loads SHELL32 and ole32, which a link that starts the
  // projector never does.
  const std::wstring& launcherLogPath() {
    if (launcherLogPath_) return *launcherLogPath_;
    const std::wstring folder = knownFolder(FOLDERID_LocalAppData);
    launcherLogPath_ = folder.empty() ? std::wstring() : folder + kLauncherLogRelative;
    return *launcherLogPath_;
  }

  // Beside the launcher's log. Every start asks for it, so the folder comes from the
  // environment Windows gives each session (kernel32 alone), the shell only where that is unset.
  windows::StartRecord& startRecord() {
    if (!startRecord_) {
      std::array<wchar_t, MAX_PATH + 1> variable{};
      const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", variable.data(),
                                                   static_cast<DWORD>(variable.size()));
      const std::wstring folder = length > 0 && length < variable.size()
                                      ? std::wstring(variable.data(), length)
                                      : knownFolder(FOLDERID_LocalAppData);
      startRecord_.emplace(folder.empty() ? std::wstring() : folder + kStartRecordRelative);
    }
    return *startRecord_;
  }

  // Empty when the shell cannot say.
  std::wstring knownFolder(REFKNOWNFOLDERID id) {
    const windows::ShellFunctions* shell = ui_.shell();
    const windows::ComFunctions* com = ui_.com();
    wchar_t* folder = nullptr;
    std::wstring path;
    if (shell != nullptr && com != nullptr &&
        SUCCEEDED(shell->SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder))) {
      path = folder;
    }
    if (com != nullptr) com->CoTaskMemFree(folder);
    return path;
  }

  PlainApplication application_;
  windows::RegistrySettings settings_{windows::kSettingsKey};
  // Declared before the apartment, which may still need ole32 when it goes.
  windows::UiLibraries ui_;
  windows::ComApartment com_;
  windows::InteractionLock interaction_;
  std::optional<std::vector<std::uint16_t>> machines_;
  std::optional<std::wstring> launcherLogPath_;
  std::optional<windows::StartRecord> startRecord_;
};

}  // namespace

std::unique_ptr<PlatformServices> makeWindowsPlatform() {
  return std::make_unique<WindowsPlatform>();
}

}  // namespace velquarin
