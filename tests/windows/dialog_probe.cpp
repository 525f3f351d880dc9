// Shows one of the Windows platform's dialogs and prints what it returned, for the end-to-end
// tests to drive with windows_probe:
//   dialog_probe alert DEFAULT CANCEL MESSAGE INFORMATIVE BUTTON...   prints the index chosen
//   dialog_probe plain-alert ...                                      the same as the box shown
//                                                                     without Common Controls 6
//   dialog_probe open TITLE MESSAGE                                   prints "result N", then
//                                                                     the paths, one per line
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/windows/com_apartment.hpp"
#include "platform/windows/open_dialog.hpp"
#include "platform/windows/task_dialog.hpp"
#include "platform/windows/wide_text.hpp"

namespace {

std::string utf8(const wchar_t* text) { return velquarin::windows::toUtf8(text).value_or(""); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  velquarin::windows::UiLibraries libraries;
  const std::wstring verb = argc >= 2 ? argv[1] : L"";
  if (argc >= 7 && (verb == L"alert" || verb == L"plain-alert")) {
    velquarin::AlertRequest request;
    request.defaultButton = std::wcstoul(argv[2], nullptr, 10);
    request.cancelButton = std::wcstoul(argv[3], nullptr, 10);
    request.messageText = utf8(argv[4]);
    request.informativeText = utf8(argv[5]);
    for (int i = 6; i < argc; ++i) request.buttons.push_back(utf8(argv[i]));
    const std::size_t chosen =
        verb == L"alert" ? velquarin::windows::runTaskDialog(request, libraries)
                         : velquarin::windows::runAlertBox(request, *libraries.user(), nullptr);
    std::printf("%zu\n", chosen);
    return 0;
  }
  if (argc == 4 && std::wstring(argv[1]) == L"open") {
    velquarin::OpenPanelRequest request;
    request.title = utf8(argv[2]);
    request.message = utf8(argv[3]);
    request.canChooseFiles = true;
    request.allowedFileTypes = {"exe"};
    request.fileTypesName = "Programas (*.exe)";
    request.startsInDownloadsFolder = true;
    velquarin::windows::ComApartment apartment;
    const velquarin::OpenPanelResponse response =
        velquarin::windows::runOpenDialog(libraries, apartment, request);
    std::printf("result %ld\n", response.result);
    for (const std::string& path : response.paths) std::printf("%s\n", path.c_str());
    return 0;
  }
  (void)std::fputs(
      "usage: dialog_probe alert|plain-alert DEFAULT CANCEL MESSAGE INFORMATIVE BUTTON... | open "
      "TITLE MESSAGE\n",
      stderr);
  return 64;
}
