/*
 * Downloads one file over WinHTTP into a temporary file beside its destination, hashing it as it
 * arrives, and renames it into place only when the hash matches. run() does the work on the
 * calling thread: it opens the file and session, then loops over requests until a response is
 * neither a redirect nor an end, and lets receiveBody fill file and hash. The request handle is
 * shared with cancel() through adopt() and release() under handleLock_, so another thread can
 * close it to break a blocked call. Progress goes out through the atomics of DownloadState.
 */
#include "platform/windows/web_download.hpp"

#include <windows.h>
#include <winhttp.h>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/windows/cng_sha256.hpp"
#include "platform/windows/system_library.hpp"
#include "platform/windows/wide_text.hpp"

namespace velquarin::windows {

namespace {

#define VELQUARIN_RESOLVE(functions, name) resolveFunction(module, #name, (functions).name)

struct WinHttpFunctions {
  decltype(&::WinHttpOpen) WinHttpOpen = nullptr;
  decltype(&::WinHttpConnect) WinHttpConnect = nullptr;
  decltype(&::WinHttpOpenRequest) WinHttpOpenRequest = nullptr;
  decltype(&::WinHttpSendRequest) WinHttpSendRequest = nullptr;
  decltype(&::WinHttpReceiveResponse) WinHttpReceiveResponse = nullptr;
  decltype(&::WinHttpQueryHeaders) WinHttpQueryHeaders = nullptr;
  decltype(&::WinHttpReadData) WinHttpReadData = nullptr;
  decltype(&::WinHttpCloseHandle) WinHttpCloseHandle = nullptr;
  decltype(&::WinHttpSetOption) WinHttpSetOption = nullptr;
  decltype(&::WinHttpSetTimeouts) WinHttpSetTimeouts = nullptr;
  decltype(&::WinHttpCrackUrl) WinHttpCrackUrl = nullptr;
  decltype(&::WinHttpGetIEProxyConfigForCurrentUser) WinHttpGetIEProxyConfigForCurrentUser =
      nullptr;
};

// The static's initialiser runs once even when threads race to it, and a failure is kept like a
// success. The table is static as well, so the pointer stays good for the rest of the process. One
// missing function makes the whole table unavailable.
const WinHttpFunctions* winHttp() {
  static const WinHttpFunctions* const loaded = []() -> const WinHttpFunctions* {
    static WinHttpFunctions f;
    const HMODULE module = loadSystemLibrary(L"winhttp.dll");
    const bool complete =
        module != nullptr && VELQUARIN_RESOLVE(f, WinHttpOpen) &&
        VELQUARIN_RESOLVE(f, WinHttpConnect) && VELQUARIN_RESOLVE(f, WinHttpOpenRequest) &&
        VELQUARIN_RESOLVE(f, WinHttpSendRequest) && VELQUARIN_RESOLVE(f, WinHttpReceiveResponse) &&
        VELQUARIN_RESOLVE(f, WinHttpQueryHeaders) && VELQUARIN_RESOLVE(f, WinHttpReadData) &&
        VELQUARIN_RESOLVE(f, WinHttpCloseHandle) && VELQUARIN_RESOLVE(f, WinHttpSetOption) &&
        VELQUARIN_RESOLVE(f, WinHttpSetTimeouts) && VELQUARIN_RESOLVE(f, WinHttpCrackUrl) &&
        VELQUARIN_RESOLVE(f, WinHttpGetIEProxyConfigForCurrentUser);
    return complete ? &f : nullptr;
  }();
  return loaded;
}

#undef VELQUARIN_RESOLVE

DownloadResult outcome(DownloadOutcome what, std::string detail = {}) {
  return {.outcome = what, .detail = std::move(detail)};
}

// Windows has two codes for a full disk; every other error, an access denial or a sharing
// violation alike, is reported as a folder that can't be written.
DownloadOutcome writeFailure(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
             ? DownloadOutcome::diskFull
             : DownloadOutcome::folderNotWritable;
}

// The file being written, marked for deletion from its creation so that nothing is left however
// the launcher ends; unmarked and renamed over the destination once its hash matched.
class PartialFile {
 public:
  // temporary_ is built from destination_, which must therefore stay declared before it. For
  // process 1234 and a destination ending in tool.exe, the temporary name ends in
  // tool.exe.1234.part: the same folder, so publish() is a rename within it, and different
  // processes don't share a name.
  explicit PartialFile(std::wstring destination)
      : destination_(std::move(destination)),
        temporary_(destination_ + L"." + std::to_wstring(GetCurrentProcessId()) + L".part") {
    // DELETE access is what allows the deletion mark below and its removal in publish(). Share
    // mode 0 keeps others from opening the file while it is written. On failure the constructor
    // returns at once, so that run() can still read GetLastError.
    file_ = CreateFileW(temporary_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return;
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    (void)SetFileInformationByHandle(file_, FileDispositionInfo, &dispose, sizeof dispose);
  }
  // While the mark is set, closing this last handle is what deletes the file. After publish() has
  // closed it, file_ is invalid and nothing happens here.
  ~PartialFile() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  bool opened() const { return file_ != INVALID_HANDLE_VALUE; }
  bool write(const void* data, DWORD size) {
    DWORD written = 0;
    // A short write counts as a failure, since the hash would otherwise cover bytes the file
    // lacks.
    return WriteFile(file_, data, size, &written, nullptr) != FALSE && written == size;
  }
  // GetLastError tells why not.
  bool publish() {
    FILE_DISPOSITION_INFO keep{};
    keep.DeleteFile = FALSE;
    // Flushed first, while the mark still stands: if either call fails, the handle stays open and
    // the destructor's close removes the file.
    if (FlushFileBuffers(file_) == FALSE ||
        SetFileInformationByHandle(file_, FileDispositionInfo, &keep, sizeof keep) == FALSE) {
      return false;
    }
    // The file was opened without sharing, so it has to be closed before it can be renamed by
    // name.
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (MoveFileExW(temporary_.c_str(), destination_.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE) {
      return true;
    }
    // The mark is gone by now, so the file must be deleted by name. DeleteFileW may overwrite the
    // last error, hence the move's own error is saved and put back for the caller.
    const DWORD error = GetLastError();
    (void)DeleteFileW(temporary_.c_str());
    SetLastError(error);
    return false;
  }

 private:
  std::wstring destination_;
  std::wstring temporary_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// Owns a WinHTTP session or connection and closes it at the end of the scope; a null handle is
// allowed and skipped. The request handle is not held this way, because cancel() must be able to
// close it from another thread.
class Handle {
 public:
  Handle(const WinHttpFunctions& f, HINTERNET handle) : f_(f), handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr) (void)f_.WinHttpCloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  const WinHttpFunctions& f_;
  HINTERNET handle_;
};

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif
#ifndef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
#define WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3 0x00002000
#endif

constexpr const wchar_t* kUserAgent = L"VelquarinLauncher";

// The user's proxy settings: Windows's own automatic choice (8.1 on), else what the user set for
// the browser, else none.
HINTERNET openSession(const WinHttpFunctions& f) {
  HINTERNET session = f.WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session == nullptr) {
    // Zeroed, so that the strings are null and the freeing loop skips them when the settings can't
    // be read.
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    const bool read = f.WinHttpGetIEProxyConfigForCurrentUser(&config) != FALSE;
    if (read && config.lpszProxy != nullptr) {
      session = f.WinHttpOpen(
          kUserAgent, WINHTTP_ACCESS_TYPE_NAMED_PROXY, config.lpszProxy,
          config.lpszProxyBypass != nullptr ? config.lpszProxyBypass : WINHTTP_NO_PROXY_BYPASS, 0);
    }
    // The strings belong to the caller, who must free them with GlobalFree; they are released only
    // after WinHttpOpen has used them.
    for (LPWSTR text : {config.lpszProxy, config.lpszProxyBypass, config.lpszAutoConfigUrl}) {
      if (text != nullptr) GlobalFree(text);
    }
    if (session == nullptr) {
      session = f.WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    }
  }
  if (session == nullptr) return nullptr;
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (f.WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols) ==
      FALSE) {
    // Windows before 11 knows no TLS 1.3 flag.
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    (void)f.WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                             sizeof protocols);
  }
  // Name and connection 15 s each; nothing sent or received for 30 s is too slow.
  constexpr int kConnectMs = 15000;
  constexpr int kStallMs = 30000;
  (void)f.WinHttpSetTimeouts(session, kConnectMs, kConnectMs, kStallMs, kStallMs);
  return session;
}

bool startsWithHttps(std::wstring_view url) {
  constexpr std::wstring_view kHttps = L"https://";
  if (url.size() < kHttps.size()) return false;
  for (std::size_t i = 0; i < kHttps.size(); ++i) {
    if (towlower(url[i]) != kHttps[i]) return false;
  }
  return true;
}

// Asks twice: first without a buffer for the size, then for the text. Sizes are in bytes, and only
// the first counts the terminating null. For a value of 123, the first call gives 8 bytes, so 4
// characters are allocated; the second gives 6, and the text is cut to 3. A header that is absent
// fails with another error and gives none.
std::optional<std::wstring> header(const WinHttpFunctions& f, HINTERNET request, DWORD which) {
  DWORD size = 0;
  (void)f.WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                              WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (f.WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                            WINHTTP_NO_HEADER_INDEX) == FALSE) {
    return std::nullopt;
  }
  text.resize(size / sizeof(wchar_t));
  return text;
}

DWORD statusCode(const WinHttpFunctions& f, HINTERNET request) {
  // Stays 0 if the query fails, which answerStatus reports as serverFailed because it is not 200.
  DWORD status = 0;
  DWORD size = sizeof status;
  (void)f.WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                              WINHTTP_NO_HEADER_INDEX);
  return status;
}

// `answered` says whether the response had begun, which changes the meaning of some errors: a
// timeout is noConnection while still waiting for the response, but tooSlow while reading the
// body. Certificate and TLS errors are notSecure in both phases.
DownloadOutcome networkFailure(DWORD error, bool answered) {
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return DownloadOutcome::noConnection;
    case ERROR_WINHTTP_TIMEOUT:
      return answered ? DownloadOutcome::tooSlow : DownloadOutcome::noConnection;
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return answered ? DownloadOutcome::interrupted : DownloadOutcome::noConnection;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      return DownloadOutcome::notSecure;
    default:
      break;
  }
  return DownloadOutcome::failed;
}

std::wstring parentFolder(const std::wstring& path) {
  // Cuts at the last slash of either kind: D:\\apps\\tool.exe gives D:\\apps. A bare file name
  // gives an empty string, which run() refuses as folderNotWritable.
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

constexpr int kMostRedirects = 5;

}  // namespace

// Hands the request to this object, which from here on closes it, through release().
void WinHttpDownload::adopt(void* request) {
  const std::lock_guard<std::mutex> lock(handleLock_);
  request_ = request;
}

// Called both by cancel() and at the end of each request in run(). Clearing request_ under the
// lock ensures that whichever comes first closes the handle and the other finds null. winHttp()
// can't be null where it is used, since run() adopts a request only after the functions have
// loaded.
void WinHttpDownload::release() {
  const std::lock_guard<std::mutex> lock(handleLock_);
  if (request_ != nullptr) (void)winHttp()->WinHttpCloseHandle(request_);
  request_ = nullptr;
}

void WinHttpDownload::cancel() {
  // Set before the handle is closed, so that when the blocked call fails in run(), the flag
  // already explains why. Nothing sets it back: the object stays cancelled.
  cancelled_.store(true);
  // Closing the handle is how a blocked synchronous WinHTTP call is ended from another thread.
  release();
}

namespace {

// The parts of an address that WinHTTP asks for separately.
struct Target {
  std::wstring host;
  std::wstring path;  // with the query
  INTERNET_PORT port = 0;
  bool secure = false;
};

std::optional<Target> crack(const WinHttpFunctions& f, const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer asks WinHttpCrackUrl to point into url itself instead of
  // copying. Those parts are not null-terminated, so they are copied below by length, which also
  // lets Target outlive the address it came from.
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (f.WinHttpCrackUrl(url.c_str(), 0, 0, &parts) == FALSE) return std::nullopt;
  Target target{.host = std::wstring(parts.lpszHostName, parts.dwHostNameLength),
                .path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength),
                .port = parts.nPort,
                .secure = parts.nScheme == INTERNET_SCHEME_HTTPS};
  // The query comes separately as extra info: /tool.exe and ?v=2 are joined to /tool.exe?v=2.
  target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  return target;
}

// What a response's status means: a redirect to follow, the download's end, or (neither) a body
// to read.
struct StatusAnswer {
  std::optional<std::wstring> redirect;
  std::optional<DownloadResult> end;
};

StatusAnswer endingWith(DownloadResult result) {
  return {.redirect = std::nullopt, .end = std::move(result)};
}

StatusAnswer answerStatus(const WinHttpFunctions& f, HINTERNET call, int redirects) {
  const DWORD status = statusCode(f, call);
  constexpr DWORD kFirstRedirect = 300;
  constexpr DWORD kFirstFailure = 400;
  constexpr DWORD kOk = 200;
  if (status >= kFirstRedirect && status < kFirstFailure) {
    const std::optional<std::wstring> location = header(f, call, WINHTTP_QUERY_LOCATION);
    if (!location) {
      return endingWith(outcome(DownloadOutcome::serverFailed, std::to_string(status)));
    }
    if (!startsWithHttps(*location)) return endingWith(outcome(DownloadOutcome::notSecure));
    // `redirects` counts those already followed. Five are followed, at counts 0 to 4; a sixth, met
    // at count 5, ends the download, so at most six requests are sent.
    if (redirects == kMostRedirects) return endingWith(outcome(DownloadOutcome::serverFailed));
    return {.redirect = *location, .end = std::nullopt};
  }
  if (status == HTTP_STATUS_PROXY_AUTH_REQ) {
    return endingWith(outcome(DownloadOutcome::proxyNeedsPassword));
  }
  if (status == HTTP_STATUS_NOT_FOUND || status == HTTP_STATUS_GONE) {
    return endingWith(outcome(DownloadOutcome::notOnServer, std::to_string(status)));
  }
  // Only 200 promises the whole file, so other successes, such as 204 or 206, end the download
  // too.
  if (status != kOk) {
    return endingWith(outcome(DownloadOutcome::serverFailed, std::to_string(status)));
  }
  return {};
}

// Where the body goes as it arrives, and how much of it may.
struct Sink {
  PartialFile& file;
  CngSha256& hash;
  std::uint64_t mostBytes = 0;
  std::uint64_t written = 0;
};

// The body into the file and the hash; a result when it ends the download early.
std::optional<DownloadResult> receiveBody(const WinHttpFunctions& f, HINTERNET call, Sink& sink,
                                          DownloadState& state,
                                          const std::function<bool()>& cancelled) {
  std::uint64_t total = 0;
  if (const std::optional<std::wstring> length = header(f, call, WINHTTP_QUERY_CONTENT_LENGTH)) {
    // A missing or unreadable length leaves 0, meaning unknown, and one too big for the type
    // becomes its largest value. This is only an early check; the loop enforces the limit on the
    // bytes that really arrive.
    total = std::wcstoull(length->c_str(), nullptr, 10);
  }
  if (total > sink.mostBytes) return outcome(DownloadOutcome::tooLarge);
  state.total.store(total);
  constexpr DWORD kBlock = 65536;
  std::vector<char> block(kBlock);
  for (;;) {
    DWORD got = 0;
    if (f.WinHttpReadData(call, block.data(), kBlock, &got) == FALSE) {
      // Read at once, before another call can replace it. The flag is then asked first, because a
      // handle closed by cancel() shows up here as an ordinary read error.
      const DWORD error = GetLastError();
      if (cancelled()) return outcome(DownloadOutcome::cancelled);
      return outcome(networkFailure(error, true), "WinHTTP " + std::to_string(error));
    }
    if (got == 0) break;
    // Compared as a remainder, which can't overflow as a sum could. With mostBytes 100000 and
    // 65536 written, 34464 are left, so a block of 40000 is refused before any of it reaches the
    // file.
    if (got > sink.mostBytes - sink.written) return outcome(DownloadOutcome::tooLarge);
    if (!sink.file.write(block.data(), got)) return outcome(writeFailure(GetLastError()));
    sink.hash.update(block.data(), got);
    sink.written += got;
    state.received.store(sink.written);
  }
  if (cancelled()) return outcome(DownloadOutcome::cancelled);
  // A connection may end early without a read error: 800 bytes of an announced 1000 count as
  // interrupted. With no announced length, only the hash check in run() can tell.
  if (total != 0 && sink.written != total) return outcome(DownloadOutcome::interrupted);
  return std::nullopt;
}

}  // namespace

DownloadResult WinHttpDownload::run(const DownloadRequest& request, DownloadState& state) {
  // Declared first and so destroyed last: by the time `finished` is set, the handles are closed
  // and an unpublished partial file is gone.
  struct Finished {
    DownloadState& state;
    ~Finished() { state.finished.store(true); }
  } finished{state};
  const WinHttpFunctions* f = winHttp();
  if (f == nullptr) return outcome(DownloadOutcome::downloaderMissing);
  CngSha256 hash;
  if (!hash.valid()) return outcome(DownloadOutcome::downloaderMissing);
  const std::optional<std::wstring> destination = toWide(request.destination);
  std::optional<std::wstring> url = toWide(request.url);
  if (!destination || !url) return outcome(DownloadOutcome::failed);
  const std::wstring folder = parentFolder(*destination);
  // Creates only the last folder of the path, so its parent must exist. A folder that is already
  // there is fine.
  if (folder.empty() || (CreateDirectoryW(folder.c_str(), nullptr) == FALSE &&
                         GetLastError() != ERROR_ALREADY_EXISTS)) {
    return outcome(DownloadOutcome::folderNotWritable);
  }
  PartialFile file(*destination);
  if (!file.opened()) return outcome(writeFailure(GetLastError()));
  const Handle session(*f, openSession(*f));
  if (session.get() == nullptr) return outcome(DownloadOutcome::failed);

  Sink sink{.file = file, .hash = hash, .mostBytes = request.mostBytes};
  const std::function<bool()> isCancelled = [this] { return cancelled(); };
  for (int redirects = 0;; ++redirects) {
    const std::optional<Target> target = crack(*f, *url);
    if (!target) return outcome(DownloadOutcome::failed);
    // Made anew for each redirect, which may name another host. Locals are destroyed in reverse
    // order, so the request closes before its connection, and that before the session.
    const Handle connection(
        *f, f->WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
    if (connection.get() == nullptr) return outcome(DownloadOutcome::failed);
    HINTERNET call = f->WinHttpOpenRequest(connection.get(), L"GET", target->path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           target->secure ? WINHTTP_FLAG_SECURE : 0);
    if (call == nullptr) return outcome(DownloadOutcome::failed);
    adopt(call);
    struct Released {
      WinHttpDownload& download;
      ~Released() { download.release(); }
    } released{*this};
    // Followed here, so that none leaves https.
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    (void)f->WinHttpSetOption(call, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects,
                              sizeof noRedirects);
    if (f->WinHttpSendRequest(call, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                              0) == FALSE ||
        f->WinHttpReceiveResponse(call, nullptr) == FALSE) {
      const DWORD error = GetLastError();
      if (cancelled()) return outcome(DownloadOutcome::cancelled);
      return outcome(networkFailure(error, false), "WinHTTP " + std::to_string(error));
    }
    // Only a response with a body to read gets past this step, so redirects leave the file and
    // hash untouched.
    StatusAnswer answer = answerStatus(*f, call, redirects);
    if (answer.end) return *answer.end;
    if (answer.redirect) {
      url = std::move(answer.redirect);
      continue;
    }
    if (std::optional<DownloadResult> ended = receiveBody(*f, call, sink, state, isCancelled)) {
      return *ended;
    }
    break;
  }
  // Checked before publish(), so an existing destination is replaced only by the expected content.
  // On a mismatch the temporary file is still marked and disappears with `file`.
  if (hash.hexDigest() != request.sha256) return outcome(DownloadOutcome::notExpected);
  if (!file.publish()) return outcome(writeFailure(GetLastError()));
  return outcome(DownloadOutcome::downloaded);
}

}  // namespace velquarin::windows
