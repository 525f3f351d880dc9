/*
 * Runs a modal task dialog that follows some work by polling a callback. Windows calls the event
 * handler on creation and on timer ticks; the handler takes a reading and show() passes it to the
 * dialog. A Shown on the runner's stack carries the state between those calls and tells at the end
 * whether the work or the user closed the window. When no dialog can be shown, the same callback
 * is polled in a loop.
 */
#include "platform/windows/progress_dialog.hpp"

#include <windows.h>

#include <commctrl.h>

#include "platform/windows/window_presence.hpp"

namespace velquarin::windows {

namespace {

struct Shown {
  const UserFunctions& user;
  const std::function<ProgressReading()>& poll;
  bool ended = false;
  bool marquee = false;
  std::wstring text;
};

constexpr int kRange = 1000;
constexpr UINT kPollMs = 100;  // how often a task dialog's timer fires, about

void show(Shown& shown, HWND window, const ProgressReading& reading) {
  const UserFunctions& user = shown.user;
  const bool marquee = reading.permille < 0;
  if (marquee != shown.marquee) {
    (void)user.SendMessageW(window, TDM_SET_MARQUEE_PROGRESS_BAR, marquee ? TRUE : FALSE, 0);
    // Switching the mode does not start the animation; this second message does.
    if (marquee) (void)user.SendMessageW(window, TDM_SET_PROGRESS_BAR_MARQUEE, TRUE, 0);
    shown.marquee = marquee;
  }
  if (!marquee) {
    // A reading of 1200 is sent as 1000, the end of the range.
    const int position = reading.permille > kRange ? kRange : reading.permille;
    (void)user.SendMessageW(window, TDM_SET_PROGRESS_BAR_POS, static_cast<WPARAM>(position), 0);
  }
  if (reading.text != shown.text) {
    shown.text = reading.text;
    (void)user.SendMessageW(window, TDM_SET_ELEMENT_TEXT, TDE_CONTENT,
                            reinterpret_cast<LPARAM>(shown.text.c_str()));
  }
}

HRESULT CALLBACK onProgressEvent(HWND window, UINT event, WPARAM /*wParam*/, LPARAM /*lParam*/,
                                 LONG_PTR data) {
  // The pointer lpCallbackData was given, as Windows hands it back.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto& shown = *reinterpret_cast<Shown*>(data);
  switch (event) {
    case TDN_CREATED:
      showLauncherIcon(shown.user, window);
      bringForward(shown.user, window);
      (void)shown.user.SendMessageW(window, TDM_SET_PROGRESS_BAR_RANGE, 0, MAKELPARAM(0, kRange));
      // The range has to be set before this first reading, as a task dialog's bar otherwise ends
      // at 100.
      show(shown, window, shown.poll());
      break;
    case TDN_TIMER: {
      if (shown.ended) break;
      const ProgressReading reading = shown.poll();
      if (reading.ended) {
        // Set before the click, which sends the same IDCANCEL as the user's: only this flag tells
        // them apart, and it stops later ticks from polling.
        shown.ended = true;
        (void)shown.user.SendMessageW(window, TDM_CLICK_BUTTON, IDCANCEL, 0);
        break;
      }
      show(shown, window, reading);
      break;
    }
    default:
      break;
  }
  return S_OK;
}

}  // namespace

bool runProgressDialog(const std::wstring& title, const std::wstring& cancelLabel,
                       UiLibraries& libraries, const std::function<ProgressReading()>& poll) {
  const UserFunctions* user = libraries.user();
  const TaskDialogFunction taskDialog = libraries.taskDialog();
  if (user != nullptr && taskDialog != nullptr) {
    // Matches the dialog as it opens, without marquee and with a space as content, so that show()
    // sends mode and text only when they change.
    Shown shown{.user = *user, .poll = poll, .ended = false, .marquee = false, .text = L" "};
    // The cancel button has the ID that Escape and the close button send.
    const TASKDIALOG_BUTTON cancel{IDCANCEL, cancelLabel.c_str()};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hInstance = GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_SHOW_PROGRESS_BAR | TDF_CALLBACK_TIMER |
                     TDF_SIZE_TO_CONTENT;
    config.pszWindowTitle = title.c_str();
    if (hasLauncherIcon()) config.pszMainIcon = MAKEINTRESOURCEW(kLauncherIconId);
    config.pszMainInstruction = title.c_str();
    // Present from the start, so that its text can be changed.
    config.pszContent = shown.text.c_str();
    config.cButtons = 1;
    config.pButtons = &cancel;
    config.nDefaultButton = IDCANCEL;
    config.pfCallback = onProgressEvent;
    // A pointer to a local will do, since the call below returns only once the dialog has closed.
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&shown);
    int pressed = 0;
    // The pressed button is not looked at, since both endings give IDCANCEL. A failed call goes on
    // to the loop below.
    if (SUCCEEDED(taskDialog(&config, &pressed, nullptr, nullptr))) return !shown.ended;
  }
  while (!poll().ended) Sleep(kPollMs);
  return false;
}

}  // namespace velquarin::windows
