// The floor of the Windows launch benchmark: a GUI program, as the launcher is, that does nothing
// but start the projector on the target with CreateProcessW and end.
//   create_process_floor.exe PROJECTOR TARGET
#include <windows.h>

#include <shellapi.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 3) return 64;
  // The benchmark's target holds no blank or quote, so it needs no quoting.
  std::wstring commandLine = L"\"" + std::wstring(arguments[1]) + L"\" " + arguments[2];
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (CreateProcessW(arguments[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process) == 0) {
    return 1;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
