#include "platform/windows/process_watch.hpp"

#include <windows.h>

#include <optional>

#include "platform/windows/command_line.hpp"
#include "platform/windows/system_message.hpp"
#include "platform/windows/wait_limit.hpp"
#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

namespace {

// "C:\a\b.exe" gives "C:\a", "C:\b.exe" gives "C:\" (a drive's root keeps its separator).
std::wstring folderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return {};
  if (separator > 0 && path[separator - 1] == L':') return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

// The file's name, which system messages put in place of their %1.
std::string lastPathComponent(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

ProcessRun launchFailure(DWORD error, const std::string& program) {
  ProcessRun run;
  run.end = ProcessRun::End::launchFailed;
  run.launchError = systemMessage(error, lastPathComponent(program));
  run.startProblem = startProblemOf(error);
  return run;
}

}  // namespace

ProcessRun::StartProblem startProblemOf(std::uint32_t error) {
  using Problem = ProcessRun::StartProblem;
  // ERROR_ELEVATION_REQUIRED, which MinGW-w64's headers do not name.
  constexpr DWORD kElevationRequired = 740;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Problem::programMissing;
    case ERROR_ACCESS_DENIED:
      return Problem::accessDenied;
    case ERROR_SHARING_VIOLATION:
      return Problem::fileBusy;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return Problem::outOfMemory;
    case kElevationRequired:
      return Problem::elevationRequired;
    default:
      // Windows' own sentence says it best (a program for another Windows, one blocked by policy
      // or an antivirus), with the file's name in it.
      return Problem::unknown;
  }
}

ProcessRun startAndWatchProcess(const std::string& program,
                                const std::vector<std::string>& arguments,
                                std::chrono::milliseconds limit,
                                const std::function<void(void* process)>& started) {
  // A quote cannot be written inside the quoted program name, and no Windows path holds one.
  if (program.find('"') != std::string::npos) return launchFailure(ERROR_INVALID_NAME, program);
  const std::optional<std::wstring> path = toWide(program);
  std::optional<std::wstring> commandLine = toWide(buildCommandLine(program, arguments));
  if (!path || !commandLine) return launchFailure(ERROR_NO_UNICODE_TRANSLATION, program);
  const std::wstring folder = folderOf(*path);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (CreateProcessW(path->c_str(), commandLine->data(), nullptr, nullptr, FALSE, 0, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup, &process) == 0) {
    return launchFailure(GetLastError(), program);
  }
  CloseHandle(process.hThread);
  if (started) started(process.hProcess);

  ProcessRun run;
  run.end = ProcessRun::End::stillRunning;
  if (WaitForSingleObject(process.hProcess, waitMilliseconds(limit)) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code) != 0) {
      run.end = ProcessRun::End::exited;
      run.status = code;
    }
  }
  // It runs on by itself; only our handle goes.
  CloseHandle(process.hProcess);
  return run;
}

}  // namespace velquarin::windows
