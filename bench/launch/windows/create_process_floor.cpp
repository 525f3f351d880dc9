// The floor of the Windows launch benchmark: a GUI program, as the launcher is, that does nothing
// but start the projector on the target with CreateProcessW and end. It imports KERNEL32 alone
// (CommandLineToArgvW would bring in SHELL32 and, through it, USER32 and GDI32), so that it costs
// what starting any Windows program costs.
//   create_process_floor.exe PROJECTOR TARGET
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  // The program's name, quoted or not, then the projector and the target, neither of which holds
  // a blank or a quote in the benchmark.
  const std::wstring line = GetCommandLineW();
  std::size_t at = line[0] == L'"' ? line.find(L'"', 1) + 1 : line.find(L' ');
  const auto next = [&line, &at] {
    const std::size_t start = line.find_first_not_of(L' ', at);
    if (start == std::wstring::npos) return std::wstring();
    at = line.find(L' ', start);
    return line.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start);
  };
  if (at == 0 || at == std::wstring::npos) return 64;
  const std::wstring projector = next();
  const std::wstring target = next();
  if (projector.empty() || target.empty()) return 64;
  std::wstring commandLine = L"\"" + projector + L"\" " + target;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (CreateProcessW(projector.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &startup, &process) == 0) {
    return 1;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
