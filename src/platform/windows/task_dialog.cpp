#include "platform/windows/task_dialog.hpp"

#include <windows.h>

#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/windows/wide_text.hpp"
#include "platform/windows/window_presence.hpp"

namespace velquarin::windows {

namespace {

constexpr const wchar_t* kWindowTitle = L"Velquarin";
// Away from the common IDs (IDOK, IDCANCEL, ...).
constexpr int kFirstButtonId = 1000;

std::wstring wideOrEmpty(const std::string& text) { return toWide(text).value_or(std::wstring()); }

// Where task dialogs cannot be shown (no Common Controls 6): the plain box, for the text at least.
std::size_t runMessageBox(const UserFunctions& user, const std::wstring& message,
                          const std::wstring& informative, std::size_t cancelButton) {
  const std::wstring text = informative.empty() ? message : message + L"\n\n" + informative;
  (void)user.MessageBoxW(nullptr, text.c_str(), kWindowTitle,
                         MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
  return cancelButton;
}

HRESULT CALLBACK onTaskDialogEvent(HWND window, UINT event, WPARAM /*wParam*/, LPARAM /*lParam*/,
                                   LONG_PTR data) {
  if (event == TDN_CREATED) {
    // The pointer lpCallbackData was given, as Windows hands it back.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const auto& user = *reinterpret_cast<const UserFunctions*>(data);
    showLauncherIcon(user, window);
    bringForward(user, window);
  }
  return S_OK;
}

}  // namespace

std::size_t runAlertBox(const AlertRequest& request, const UserFunctions& user,
                        TaskDialogFunction taskDialog, unsigned width) {
  const std::wstring message = wideOrEmpty(request.messageText);
  const std::wstring informative = wideOrEmpty(request.informativeText);
  std::vector<std::wstring> labels;
  for (const std::string& button : request.buttons) labels.push_back(wideOrEmpty(button));
  if (labels.empty()) labels.push_back(L"OK");
  const std::size_t last = labels.size() - 1;
  const std::size_t defaultButton = request.defaultButton <= last ? request.defaultButton : 0;
  const std::size_t cancelButton = request.cancelButton <= last ? request.cancelButton : 0;
  if (taskDialog == nullptr) return runMessageBox(user, message, informative, cancelButton);

  // The cancel button has the ID that Escape, Alt+F4 and the close button send, so that each of
  // them presses it (Wine's task dialog ignores that ID when no button has it).
  const auto buttonId = [cancelButton](std::size_t index) {
    return index == cancelButton ? IDCANCEL : kFirstButtonId + static_cast<int>(index);
  };
  std::vector<TASKDIALOG_BUTTON> buttons;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    buttons.push_back({buttonId(i), labels[i].c_str()});
  }

  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  // No owner: a box of its own, with a taskbar button, for a launcher that has no window.
  config.hInstance = GetModuleHandleW(nullptr);
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT;
  config.pszWindowTitle = kWindowTitle;
  if (hasLauncherIcon()) config.pszMainIcon = MAKEINTRESOURCEW(kLauncherIconId);
  config.pszMainInstruction = message.c_str();
  config.pszContent = informative.empty() ? nullptr : informative.c_str();
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  config.nDefaultButton = buttonId(defaultButton);
  config.pfCallback = onTaskDialogEvent;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&user);
  config.cxWidth = width;

  int pressed = 0;
  if (FAILED(taskDialog(&config, &pressed, nullptr, nullptr))) {
    return runMessageBox(user, message, informative, cancelButton);
  }
  if (pressed == IDCANCEL) return cancelButton;
  const int index = pressed - kFirstButtonId;
  if (index >= 0 && static_cast<std::size_t>(index) <= last) return static_cast<std::size_t>(index);
  return cancelButton;
}

std::size_t runTaskDialog(const AlertRequest& request, UiLibraries& libraries, unsigned width) {
  const UserFunctions* user = libraries.user();
  if (user == nullptr) {
    const std::size_t count = request.buttons.empty() ? 1 : request.buttons.size();
    return request.cancelButton < count ? request.cancelButton : 0;
  }
  return runAlertBox(request, *user, libraries.taskDialog(), width);
}

}  // namespace velquarin::windows
