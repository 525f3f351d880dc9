/*
 * Tells what product a program file belongs to and whether it lies somewhere it may soon vanish
 * from, and copies a file to another place. programProductName reads the version resource through
 * version.dll; isInPassingPlace compares the path with the given folders, then looks at the
 * volume. copyFileDurably makes the folders, writes a temporary file beside the destination and
 * renames it into place, so a copy that fails midway leaves an earlier file there untouched.
 * Failures come back as an empty text or false.
 */
#include "platform/windows/program_files.hpp"

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, other Win32 calls as null; neither may be
  // closed.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Drops trailing separators so that folders compare alike: "C:\a\" becomes "C:\a", while the three
// units of "C:\" stay, as "C:" alone would mean something else.
std::optional<std::wstring> fullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring full(size, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (written == 0 || written >= size) return std::nullopt;
  full.resize(written);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}

// "C:\Temp" holds "C:\Temp\a.exe" but not "C:\Temporary\a.exe": the first 7 units match in both,
// so the unit after them must be a separator. A root such as "C:\" already ends in one. The size
// check keeps that index in range, and a folder does not count as inside itself.
bool startsWithFolder(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                           static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  return folder.back() == L'\\' || path[folder.size()] == L'\\' || path[folder.size()] == L'/';
}

// Asks about the volume's mount point, not the drive letter, since a volume can be mounted in a
// folder. The read-only flag covers volumes that report another drive type; a volume that cannot
// be queried gives false.
bool isOnPassingVolume(const std::wstring& path) {
  std::array<wchar_t, MAX_PATH + 1> volume{};
  if (GetVolumePathNameW(path.c_str(), volume.data(), static_cast<DWORD>(volume.size())) == 0) {
    return false;
  }
  const UINT type = GetDriveTypeW(volume.data());
  if (type == DRIVE_REMOVABLE || type == DRIVE_CDROM) return true;
  DWORD flags = 0;
  return GetVolumeInformationW(volume.data(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) !=
             0 &&
         (flags & FILE_READ_ONLY_VOLUME) != 0;
}

bool makeFolders(const std::wstring& folder) {
  if (folder.empty()) return false;
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Parents are made first: for "C:\a\b" the separator at 4 leads to "C:\a", whose own separator
  // at 2 ends the recursion before "C:".
  const std::size_t separator = folder.find_last_of(L"\\/");
  if (separator != std::wstring::npos && separator > 2 &&
      !makeFolders(folder.substr(0, separator))) {
    return false;
  }
  // Another process may have made the folder since the check above, which is just as good.
  return CreateDirectoryW(folder.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool copyData(HANDLE from, HANDLE to) {
  constexpr DWORD kChunk = 65536;
  std::array<char, kChunk> buffer{};
  for (;;) {
    DWORD got = 0;
    if (ReadFile(from, buffer.data(), kChunk, &got, nullptr) == 0) return false;
    // A successful read of zero bytes is the end of the file, the one way to succeed here.
    if (got == 0) return true;
    DWORD written = 0;
    if (WriteFile(to, buffer.data(), got, &written, nullptr) == 0 || written != got) return false;
  }
}

// version.dll, loaded from the system folder only when a pick is judged.
struct VersionFunctions {
  decltype(&::GetFileVersionInfoSizeW) size = nullptr;
  decltype(&::GetFileVersionInfoW) info = nullptr;
  decltype(&::VerQueryValueW) query = nullptr;
};

std::optional<VersionFunctions> versionFunctions() {
  // The module stays loaded, as the functions handed back live in it.
  HMODULE library = LoadLibraryExW(L"version.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) return std::nullopt;
  VersionFunctions functions;
  // GetProcAddress gives every function as one type; each is the one its name says.
  functions.size = reinterpret_cast<decltype(functions.size)>(
      reinterpret_cast<void*>(GetProcAddress(library, "GetFileVersionInfoSizeW")));
  functions.info = reinterpret_cast<decltype(functions.info)>(
      reinterpret_cast<void*>(GetProcAddress(library, "GetFileVersionInfoW")));
  functions.query = reinterpret_cast<decltype(functions.query)>(
      reinterpret_cast<void*>(GetProcAddress(library, "VerQueryValueW")));
  if (functions.size == nullptr || functions.info == nullptr || functions.query == nullptr) {
    return std::nullopt;
  }
  return functions;
}

}  // namespace

std::string programProductName(const std::wstring& path) {
  const std::optional<VersionFunctions> version = versionFunctions();
  if (!version) return {};
  DWORD ignored = 0;
  const DWORD size = version->size(path.c_str(), &ignored);
  if (size == 0) return {};
  std::string block(size, '\0');
  if (version->info(path.c_str(), 0, size, block.data()) == 0) return {};
  struct Translation {
    WORD language;
    WORD codePage;
  };
  // The queries point this into `block`, so the block must outlive each use of it.
  void* found = nullptr;
  UINT length = 0;
  if (version->query(block.data(), L"\\VarFileInfo\\Translation", &found, &length) == 0 ||
      length < sizeof(Translation)) {
    return {};
  }
  // Only the first language and code page listed are used: 0x0409 and 0x04b0 give the key
  // "\StringFileInfo\040904b0\ProductName".
  const auto* translation = static_cast<const Translation*>(found);
  std::array<wchar_t, 64> key{};
  (void)swprintf(key.data(), key.size(), L"\\StringFileInfo\\%04x%04x\\ProductName",
                 translation->language, translation->codePage);
  if (version->query(block.data(), key.data(), &found, &length) == 0 || length == 0) return {};
  const auto* text = static_cast<const wchar_t*>(found);
  // The length can include the terminating null, which is trimmed below so that it does not end up
  // in the name.
  std::wstring name(text, length);
  while (!name.empty() && name.back() == L'\0') name.pop_back();
  return toUtf8Replacing(name);
}

bool isInPassingPlace(const std::wstring& path, const std::vector<std::wstring>& folders) {
  const std::optional<std::wstring> file = fullPath(path);
  // A path that cannot be resolved counts as not being in a passing place.
  if (!file) return false;
  for (const std::wstring& folder : folders) {
    // temporaryFolder gives an empty name when it fails; such an entry is skipped.
    const std::optional<std::wstring> full = folder.empty() ? std::nullopt : fullPath(folder);
    if (full && startsWithFolder(*file, *full)) return true;
  }
  return isOnPassingVolume(*file);
}

std::wstring temporaryFolder() {
  std::array<wchar_t, MAX_PATH + 1> folder{};
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  // When the buffer is too small, the call returns the size it needs instead of the length
  // written, so a result this large means no usable text.
  if (length == 0 || length >= folder.size()) return {};
  std::wstring result(folder.data(), length);
  while (result.size() > 3 && result.back() == L'\\') result.pop_back();
  return result;
}

bool copyFileDurably(const std::wstring& source, const std::wstring& destination) {
  const std::size_t separator = destination.find_last_of(L"\\/");
  if (separator == std::wstring::npos || !makeFolders(destination.substr(0, separator))) {
    return false;
  }
  // Sharing only reads keeps other programs from changing the source while it is copied; if one
  // already has it open for writing, the copy fails here.
  const Handle from(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from.valid()) return false;
  // In the destination's own folder, so the rename stays on one volume. The process id keeps two
  // launchers copying at once from using the same temporary file.
  const std::wstring temporary =
      destination + L".partial-" + std::to_wstring(GetCurrentProcessId());
  bool done = false;
  {
    // Opened without sharing, so it must be closed at the end of this block, or the move below
    // would fail on our own handle.
    const Handle to(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!to.valid()) return false;
    // The data is flushed to disk before the rename, so the final name is not given to contents
    // still waiting in a cache.
    done = copyData(from.get(), to.get()) && FlushFileBuffers(to.get()) != 0;
  }
  if (done && MoveFileExW(temporary.c_str(), destination.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return true;
  }
  (void)DeleteFileW(temporary.c_str());
  return false;
}

}  // namespace velquarin::windows
