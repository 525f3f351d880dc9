// Looks at and works the windows of other programs in the same Wine prefix, and reads the
// registry, for the end-to-end tests. Every text it prints is UTF-8, one per line.
//   wait TITLE SECONDS      waits for a visible window so titled, and until its controls stop
//                           changing; prints their texts, "Class|id|text" (exit 1 when none
//                           came)
//   gone TITLE SECONDS      waits until no visible window is so titled (exit 1 when one stays)
//   count TITLE             prints how many visible windows are so titled
//   click TITLE TEXT        presses the button with that text once it is enabled
//   key TITLE return|escape the key, on the control that has the keyboard focus, once one has it
//   pick TITLE PATH         types the path into a file dialog's name box and presses Open
//   close TITLE             closes the window as its close button does
//   reg KEY VALUE           prints the REG_SZ value under HKEY_CURRENT_USER\KEY (exit 1: none)
//   shortcut PATH           a shortcut's (.lnk) "target T", "arguments A", "icon FILE,INDEX"
//   presence TITLE          how the box is shown: "foreground 0|1", "icon 0|1" (its own, through
//                           WM_GETICON), "toolwindow 0|1", then its owner's "owner none" or
//                           "owner CLASS", "owner-visible 0|1", "owner-appwindow 0|1",
//                           "owner-icon 0|1", one per line
// Windows are boxes and dialogs (the dialog class, #32770) with that title; a TITLE ending in "*"
// is the start of one. Each verb that works a window waits for it (and for what it needs of it)
// up to kWorkSeconds, since a loaded machine may take that long to bring it up.
#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "utf8_text.hpp"

namespace {

using velquarin::testing::utf8;

constexpr double kWorkSeconds = 30;

ULONGLONG deadlineIn(double seconds) {
  return GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
}

void printLine(const std::wstring& text) {
  const std::string bytes = utf8(text) + "\n";
  (void)std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::wstring windowText(HWND window) {
  wchar_t text[4096];
  DWORD_PTR length = 0;
  // Sent, not GetWindowTextW, which reads only the captions of another process's windows.
  if (SendMessageTimeoutW(window, WM_GETTEXT, sizeof(text) / sizeof(text[0]),
                          reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &length) == 0) {
    return {};
  }
  return std::wstring(text, static_cast<std::size_t>(length));
}

std::wstring className(HWND window) {
  wchar_t name[256];
  return std::wstring(name, static_cast<std::size_t>(GetClassNameW(window, name, 256)));
}

struct Search {
  const std::wstring* title;
  HWND found;
  int count;
};

// Callbacks of the system are stdcall on 32-bit x86, which a lambda cannot be.
bool titled(HWND window, const std::wstring& title) {
  const std::wstring text = windowText(window);
  if (!title.empty() && title.back() == L'*') {
    return text.compare(0, title.size() - 1, title, 0, title.size() - 1) == 0;
  }
  return text == title;
}

BOOL CALLBACK matchVisible(HWND window, LPARAM context) {
  // The pointer EnumWindows was given, as it hands it back.
  auto* s = reinterpret_cast<Search*>(context);  // NOLINT(performance-no-int-to-ptr)
  if (IsWindowVisible(window) != FALSE && className(window) == L"#32770" &&
      titled(window, *s->title)) {
    s->found = window;
    ++s->count;
  }
  return TRUE;
}

Search searchVisible(const std::wstring& title) {
  Search search{&title, nullptr, 0};
  EnumWindows(matchVisible, reinterpret_cast<LPARAM>(&search));
  return search;
}

HWND findVisible(const std::wstring& title) { return searchVisible(title).found; }

HWND waitFor(const std::wstring& title, double seconds) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  for (;;) {
    if (HWND window = findVisible(title)) return window;
    if (GetTickCount64() > end) return nullptr;
    Sleep(100);
  }
}

BOOL CALLBACK collect(HWND child, LPARAM context) {
  // The pointer EnumChildWindows was given, as it hands it back.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  reinterpret_cast<std::vector<HWND>*>(context)->push_back(child);
  return TRUE;
}

std::vector<HWND> controls(HWND window) {
  std::vector<HWND> found;
  EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&found));
  return found;
}

int printShortcut(const wchar_t* path) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  int status = 1;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(path, STGM_READ))) {
    wchar_t text[MAX_PATH * 4];
    int icon = 0;
    if (SUCCEEDED(link->GetPath(text, MAX_PATH * 4, nullptr, SLGP_RAWPATH))) {
      printLine(std::wstring(L"target ") + text);
    }
    if (SUCCEEDED(link->GetArguments(text, MAX_PATH * 4))) {
      printLine(std::wstring(L"arguments ") + text);
    }
    if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH * 4, &icon))) {
      printLine(std::wstring(L"icon ") + text + L"," + std::to_wstring(icon));
    }
    status = 0;
  }
  if (file != nullptr) file->Release();
  if (link != nullptr) link->Release();
  CoUninitialize();
  return status;
}

int usage() {
  (void)std::fputs(
      "usage: windows_probe wait|gone|count|click|key|pick|close|reg|shortcut|presence ...\n",
      stderr);
  return 64;
}

int printRegistryValue(const wchar_t* subkey, const wchar_t* name) {
  std::wstring value(32768, L'\0');
  const std::size_t size = value.size() * sizeof(wchar_t);
  auto bytes = static_cast<DWORD>(size);
  if (RegGetValueW(HKEY_CURRENT_USER, subkey, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) !=
      ERROR_SUCCESS) {
    return 1;
  }
  value.resize(bytes / sizeof(wchar_t) - 1);
  printLine(value);
  return 0;
}

int waitUntilGone(const std::wstring& title, double seconds) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  while (findVisible(title) != nullptr) {
    if (GetTickCount64() > end) return 1;
    Sleep(100);
  }
  return 0;
}

std::vector<std::wstring> visibleControlLines(HWND window) {
  std::vector<std::wstring> lines;
  for (HWND child : controls(window)) {
    if (IsWindowVisible(child) == FALSE) continue;
    lines.push_back(className(child) + L"|" + std::to_wstring(GetDlgCtrlID(child)) + L"|" +
                    windowText(child));
  }
  return lines;
}

// A box or page still being filled in shows part of its controls: two looks that agree, a
// moment apart, are what it shows.
int printControls(const std::wstring& title, double seconds) {
  HWND window = waitFor(title, seconds);
  if (window == nullptr) return 1;
  const ULONGLONG end = deadlineIn(kWorkSeconds);
  std::vector<std::wstring> last = visibleControlLines(window);
  for (;;) {
    Sleep(250);
    std::vector<std::wstring> now = visibleControlLines(window);
    if ((now == last && !now.empty()) || GetTickCount64() > end) break;
    last = std::move(now);
  }
  for (const std::wstring& line : last) printLine(line);
  return 0;
}

int printPresence(HWND window) {
  const auto flag = [](const wchar_t* name, bool value) {
    printLine(std::wstring(name) + (value ? L" 1" : L" 0"));
  };
  const auto hasIcon = [](HWND shown) {
    DWORD_PTR icon = 0;
    return SendMessageTimeoutW(shown, WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, 2000, &icon) !=
               0 &&
           icon != 0;
  };
  flag(L"foreground", GetForegroundWindow() == window);
  flag(L"icon", hasIcon(window));
  flag(L"toolwindow", (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0);
  HWND owner = GetWindow(window, GW_OWNER);
  if (owner == nullptr) {
    printLine(L"owner none");
    return 0;
  }
  printLine(L"owner " + className(owner));
  flag(L"owner-visible", IsWindowVisible(owner) != 0);
  flag(L"owner-appwindow", (GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0);
  flag(L"owner-icon", hasIcon(owner));
  return 0;
}

// The enabled, visible button with this label: a disabled one (the installer's Next while it
// installs) would take a click without doing anything.
HWND enabledButton(const std::wstring& title, const std::wstring& label) {
  HWND window = findVisible(title);
  if (window == nullptr) return nullptr;
  for (HWND child : controls(window)) {
    if (className(child) == L"Button" && IsWindowVisible(child) != FALSE &&
        IsWindowEnabled(child) != FALSE && windowText(child) == label) {
      return child;
    }
  }
  return nullptr;
}

int clickButton(const std::wstring& title, const std::wstring& label) {
  const ULONGLONG end = deadlineIn(kWorkSeconds);
  for (;;) {
    if (HWND button = enabledButton(title, label)) {
      (void)PostMessageW(button, BM_CLICK, 0, 0);
      return 0;
    }
    if (GetTickCount64() > end) return 1;
    Sleep(100);
  }
}

int pressKey(HWND window, const std::wstring& key) {
  const WPARAM code = key == L"return" ? VK_RETURN : key == L"escape" ? VK_ESCAPE : 0;
  if (code == 0) return 1;
  // A box that has just come up may not have put the focus on its default button yet.
  GUITHREADINFO thread{};
  thread.cbSize = sizeof(thread);
  const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
  const ULONGLONG end = deadlineIn(kWorkSeconds);
  for (;;) {
    if (GetGUIThreadInfo(threadId, &thread) == FALSE) return 1;
    if (thread.hwndFocus != nullptr || GetTickCount64() > end) break;
    Sleep(100);
  }
  HWND target = thread.hwndFocus != nullptr ? thread.hwndFocus : window;
  (void)PostMessageW(target, WM_KEYDOWN, code, 1);
  (void)PostMessageW(target, WM_KEYUP, code, static_cast<LPARAM>(0xC0000001));
  return 0;
}

int pickFile(HWND window, const wchar_t* path) {
  // The name box of Wine's file dialog (edt1); a real Windows lays it out differently.
  const ULONGLONG end = deadlineIn(kWorkSeconds);
  HWND name = nullptr;
  while ((name = GetDlgItem(window, 1152)) == nullptr && GetTickCount64() < end) Sleep(100);
  if (name == nullptr) return 1;
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path));
  (void)PostMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
  return 0;
}

int command(int argc, wchar_t** argv) {
  const std::wstring verb = argv[1];
  if (verb == L"reg" && argc == 4) return printRegistryValue(argv[2], argv[3]);
  if (verb == L"shortcut" && argc == 3) return printShortcut(argv[2]);
  if (verb == L"count" && argc == 3) {
    printLine(std::to_wstring(searchVisible(argv[2]).count));
    return 0;
  }
  if (verb == L"gone" && argc == 4) return waitUntilGone(argv[2], std::wcstod(argv[3], nullptr));
  if (verb == L"wait" && argc == 4) return printControls(argv[2], std::wcstod(argv[3], nullptr));
  if (argc < 3) return usage();
  if (verb == L"click" && argc == 4) return clickButton(argv[2], argv[3]);
  HWND window = waitFor(argv[2], kWorkSeconds);
  if (window == nullptr) return 1;
  if (verb == L"presence" && argc == 3) return printPresence(window);
  if (verb == L"close" && argc == 3) {
    (void)PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  }
  if (verb == L"key" && argc == 4) return pressKey(window, argv[3]);
  if (verb == L"pick" && argc == 4) return pickFile(window, argv[3]);
  return usage();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return usage();
  const int status = command(argc, argv);
  (void)std::fflush(stdout);
  return status;
}
