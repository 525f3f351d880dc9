/*
 * Finds the command the shell runs for a link scheme and judges whether it starts a given program.
 * findLinkHandler asks the shell for the command, commandProgram cuts the program's path out of
 * it, and isSameFile compares that path with the given one. The comparison tries the full paths as
 * text first and opens the files only when the texts differ, as opening one on a network share can
 * be slow. What cannot be found out counts as no command or as another file.
 */
#include "platform/windows/link_handler.hpp"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <optional>

#include "platform/windows/bounded_file_access.hpp"

namespace velquarin::windows {

namespace {

// The first call counts the terminating null and the second does not: "C:\a" gives 5, then 4. A
// second result that is not smaller than the buffer means the path did not fit, and the path is
// then used as it came.
std::wstring fullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

struct FileIdentity {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
};

// Within the network limit: a handler registered on a share that is down answers "another".
std::optional<FileIdentity> identityOf(const std::wstring& path) {
  // The callable owns a copy of the path and a share of the result, so both stay alive for it even
  // if it outlasts this function. The result is read only after an answer in time.
  auto identity = std::make_shared<std::optional<FileIdentity>>();
  const bool answered = askWithin(
      path,
      [path, identity] {
        // Asks for the attributes alone and shares everything, so a program that is running can
        // still be identified.
        HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileInformationByHandle(file, &information) != 0) {
          *identity = FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                                   information.nFileIndexLow};
        }
        CloseHandle(file);
      },
      kNetworkFileLimit);
  if (!answered) return std::nullopt;
  return *identity;
}

}  // namespace

// `"C:\a b\c.exe" "%1"` gives C:\a b\c.exe, while the same path without quotes gives C:\a. Without
// a closing quote, find returns npos and the whole rest is taken.
std::wstring commandProgram(std::wstring_view command) {
  while (!command.empty() && (command.front() == L' ' || command.front() == L'\t')) {
    command.remove_prefix(1);
  }
  if (command.starts_with(L'"')) {
    command.remove_prefix(1);
    return std::wstring(command.substr(0, command.find(L'"')));
  }
  return std::wstring(command.substr(0, command.find_first_of(L" \t")));
}

bool isSameFile(const std::wstring& one, const std::wstring& other) {
  // Two empty paths would otherwise compare equal and pass for the same file.
  if (one.empty() || other.empty()) return false;
  const std::wstring a = fullPath(one);
  const std::wstring b = fullPath(other);
  if (CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                           static_cast<int>(b.size()), TRUE) == CSTR_EQUAL) {
    return true;
  }
  // A short (8.3) name, a mapped drive or another way of writing the same file.
  const std::optional<FileIdentity> first = identityOf(a);
  // The second file is asked about only when the first was identified, which saves a wait that
  // could not change the answer.
  const std::optional<FileIdentity> second = first ? identityOf(b) : std::nullopt;
  return first && second && first->volume == second->volume && first->high == second->high &&
         first->low == second->low;
}

LinkHandlerFacts findLinkHandler(UiLibraries& libraries, const std::wstring& scheme,
                                 const std::wstring& program) {
  const AssocQueryStringFunction query = libraries.assocQueryString();
  if (query == nullptr) return {};
  constexpr ASSOCF kFlags = ASSOCF_IS_PROTOCOL;
  DWORD units = 0;
  // The default verb, as a click on a link uses.
  if (query(kFlags, ASSOCSTR_COMMAND, scheme.c_str(), nullptr, nullptr, &units) != S_FALSE ||
      units == 0) {
    return {};
  }
  std::wstring command(units, L'\0');
  if (FAILED(query(kFlags, ASSOCSTR_COMMAND, scheme.c_str(), nullptr, command.data(), &units))) {
    return {};
  }
  // The reported size includes the terminating null, so the text is cut at the first null.
  command.resize(wcsnlen(command.c_str(), command.size()));
  LinkHandlerFacts facts;
  // Must come before the move below, which takes the text out of `command`.
  facts.runsProgram = isSameFile(commandProgram(command), program);
  facts.command = std::move(command);
  return facts;
}

}  // namespace velquarin::windows
