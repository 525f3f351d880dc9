#include "platform/windows/open_dialog.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>
#include <string>

#include "platform/windows/picker_owner.hpp"
#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

namespace {

// An ID of our own choosing, which names the text control within this dialog's added controls.
constexpr DWORD kMessageControl = 1;

// "*.exe;*.com" for {"exe", "com"}.
std::optional<std::wstring> filterPattern(const std::vector<std::string>& types) {
  std::wstring pattern;
  for (const std::string& type : types) {
    const std::optional<std::wstring> wide = toWide(type);
    // One type that cannot be converted drops the whole filter, since the caller then sets none; a
    // shorter filter would hide files the request allows.
    if (!wide) return std::nullopt;
    if (!pattern.empty()) pattern += L';';
    pattern += L"*." + *wide;
  }
  return pattern;
}

void openInDownloads(const ComFunctions& com, const ShellFunctions& shell,
                     IFileOpenDialog& dialog) {
  wchar_t* downloads = nullptr;
  if (SUCCEEDED(
          shell.SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &downloads))) {
    ComRef<IShellItem> folder;
    if (SUCCEEDED(shell.SHCreateItemFromParsingName(downloads, nullptr, IID_IShellItem,
                                                    folder.putVoid()))) {
      // SetFolder, not SetDefaultFolder: the dialog would otherwise open where it was last used.
      (void)dialog.SetFolder(folder.get());
    }
  }
  // Freed on failure too, as SHGetKnownFolderPath asks of its caller; a pointer still null is
  // harmless here.
  com.CoTaskMemFree(downloads);
}

// The message has no place of its own in a file dialog; a text control that the dialog lays out
// with its own is the documented way to add one.
void showMessage(IFileOpenDialog& dialog, const std::wstring& message) {
  ComRef<IFileDialogCustomize> customize;
  if (SUCCEEDED(dialog.QueryInterface(IID_IFileDialogCustomize, customize.putVoid()))) {
    (void)customize->AddText(kMessageControl, message.c_str());
  }
}

std::optional<std::string> filePath(const ComFunctions& com, IShellItem& item) {
  wchar_t* path = nullptr;
  if (FAILED(item.GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  // Converted before the free, because the shell's string is gone after it.
  std::optional<std::string> utf8 = toUtf8(path);
  com.CoTaskMemFree(path);
  return utf8;
}

std::vector<std::string> pickedPaths(const ComFunctions& com, IFileOpenDialog& dialog) {
  ComRef<IShellItemArray> items;
  if (FAILED(dialog.GetResults(items.put()))) return {};
  DWORD count = 0;
  if (FAILED(items->GetCount(&count))) return {};
  std::vector<std::string> paths;
  for (DWORD i = 0; i < count; ++i) {
    ComRef<IShellItem> item;
    // All or nothing: if the second of three items fails, the result is an empty list, not two
    // paths, so the caller cannot mistake part of a selection for the whole.
    if (FAILED(items->GetItemAt(i, item.put()))) return {};
    std::optional<std::string> path = filePath(com, *item.get());
    // A name that UTF-8 cannot carry would name another file on the way back.
    if (!path) return {};
    paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace

OpenPanelResponse runOpenDialog(UiLibraries& libraries, ComApartment& apartment,
                                const OpenPanelRequest& request) {
  const UserFunctions* user = libraries.user();
  const ComFunctions* com = libraries.com();
  if (user == nullptr || com == nullptr || !apartment.enter(*com)) return {};
  ComRef<IFileOpenDialog> dialog;
  if (FAILED(com->CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IFileOpenDialog, dialog.putVoid()))) {
    return {};
  }
  FILEOPENDIALOGOPTIONS options = 0;
  (void)dialog->GetOptions(&options);
  // A shortcut picked is given as itself, not as what it points to, so that it is judged (and
  // refused) as the shortcut it is.
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | FOS_NODEREFERENCELINKS;
  // The shell's dialog picks either files or folders.
  options |=
      request.canChooseFiles || !request.canChooseDirectories ? FOS_FILEMUSTEXIST : FOS_PICKFOLDERS;
  if (request.allowsMultipleSelection) options |= FOS_ALLOWMULTISELECT;
  if (FAILED(dialog->SetOptions(options))) return {};

  if (const std::optional<std::wstring> title = toWide(request.title)) {
    (void)dialog->SetTitle(title->c_str());
  }
  if (const std::optional<std::wstring> message = toWide(request.message);
      message && !message->empty()) {
    showMessage(*dialog.get(), *message);
  }
  if (!request.allowedFileTypes.empty()) {
    const std::optional<std::wstring> pattern = filterPattern(request.allowedFileTypes);
    const std::optional<std::wstring> name = toWide(request.fileTypesName);
    if (pattern && name) {
      const COMDLG_FILTERSPEC filter{name->empty() ? pattern->c_str() : name->c_str(),
                                     pattern->c_str()};
      (void)dialog->SetFileTypes(1, &filter);
    }
  }
  const ShellFunctions* shell = libraries.shell();
  if (request.startsInDownloadsFolder && shell != nullptr) {
    openInDownloads(*com, *shell, *dialog.get());
  }

  // Cancel comes back as HRESULT_FROM_WIN32(ERROR_CANCELLED).
  const PickerOwner owner(*user);
  if (FAILED(dialog->Show(owner.window()))) return {};
  std::vector<std::string> paths = pickedPaths(*com, *dialog.get());
  if (paths.empty()) return {};
  return {.result = 1, .paths = std::move(paths)};
}

}  // namespace velquarin::windows
