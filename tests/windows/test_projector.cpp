// Stands in for the Windows projector in the tests. Appends one record per start to the file
// named by VELQUARIN_PROJECTOR_RECORD, or else to "<its own path>.record": NUL-ended fields,
// "args N", the N arguments after the program (as CommandLineToArgvW splits its command line),
// "cwd <working folder>", "inherited-handle 0|1" when VELQUARIN_PROJECTOR_HANDLE names a handle
// value (1: that handle is open here on a file named "inherit-marker"), then "end". Each field is
// UTF-8.
// With VELQUARIN_PROJECTOR_MODULES naming a file, it writes there the names of the DLLs loaded in
// the program that started it, lowercase, one per line.
// It then exits with the code in VELQUARIN_PROJECTOR_EXIT or in "<its own path>.exit" (decimal
// or 0x-hex), or else stays for VELQUARIN_PROJECTOR_LINGER_MS (3000 by default), like a game.
#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <optional>
#include <string>

#include "utf8_text.hpp"

namespace {

using velquarin::testing::utf8;

std::optional<std::wstring> environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  if (length == 0 || length >= 1024) return std::nullopt;
  return std::wstring(value, length);
}

std::wstring ownPath() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::optional<std::wstring> fileText(const std::wstring& path) {
  std::ifstream file(path.c_str());
  std::string text;
  if (!file || !std::getline(file, text)) return std::nullopt;
  return std::wstring(text.begin(), text.end());
}

std::string field(const std::string& text) { return text + '\0'; }

DWORD parentProcess() {
  DWORD parent = 0;
  HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(processes, &entry); more != FALSE;
       more = Process32NextW(processes, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
  }
  CloseHandle(processes);
  return parent;
}

void writeParentModules(const std::wstring& path) {
  HANDLE modules =
      CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, parentProcess());
  std::string names;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  if (modules != INVALID_HANDLE_VALUE) {
    for (BOOL more = Module32FirstW(modules, &entry); more != FALSE;
         more = Module32NextW(modules, &entry)) {
      std::wstring name = entry.szModule;
      for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
      names += utf8(name) + "\n";
    }
    CloseHandle(modules);
  }
  std::ofstream(path.c_str(), std::ios::binary) << names;
}

}  // namespace

int wmain() {
  const std::wstring self = ownPath();
  std::string record;
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  record += field("args " + std::to_string(count - 1));
  for (int i = 1; i < count; ++i) record += field(utf8(arguments[i]));
  std::wstring folder(32768, L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  record += field("cwd " + utf8(folder));
  if (const std::optional<std::wstring> handle = environment(L"VELQUARIN_PROJECTOR_HANDLE")) {
    // The value alone proves nothing: a handle of this process may have it too.
    const auto value = static_cast<std::uintptr_t>(std::wcstoull(handle->c_str(), nullptr, 0));
    std::wstring path(32768, L'\0');
    // A handle's value, as the launcher passed it on in the environment.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    path.resize(GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(value), path.data(),
                                          static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED));
    const std::wstring marker = L"inherit-marker";
    const bool inherited = path.size() >= marker.size() &&
                           path.compare(path.size() - marker.size(), marker.size(), marker) == 0;
    record += field(std::string("inherited-handle ") + (inherited ? "1" : "0"));
  }
  record += field("end");
  if (const std::optional<std::wstring> modules = environment(L"VELQUARIN_PROJECTOR_MODULES")) {
    writeParentModules(*modules);
  }

  const std::wstring recordPath =
      environment(L"VELQUARIN_PROJECTOR_RECORD").value_or(self + L".record");
  HANDLE file = CreateFileW(recordPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 70;
  DWORD wrote = 0;
  WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &wrote, nullptr);
  CloseHandle(file);

  std::optional<std::wstring> exitCode = environment(L"VELQUARIN_PROJECTOR_EXIT");
  if (!exitCode) exitCode = fileText(self + L".exit");
  if (exitCode) ExitProcess(static_cast<UINT>(std::wcstoul(exitCode->c_str(), nullptr, 0)));
  const std::optional<std::wstring> linger = environment(L"VELQUARIN_PROJECTOR_LINGER_MS");
  Sleep(linger ? static_cast<DWORD>(std::wcstoul(linger->c_str(), nullptr, 10)) : 3000);
  return 0;
}
