/*
 * Downloads one file with libcurl, loaded at run time, and puts it at its destination once its
 * SHA-256 matches. start() builds a Session holding the output file, the hash and the curl
 * handles; each step() moves the transfer on, with curl calling onData and onProgress, which share
 * the Transfer. When curl is done, step() compares the hash, publishes the file on success and
 * leaves the result in ended_. Callers run start(), then step() until it returns false, then
 * finish(); download() does this in one blocking call. Destroying the Session discards an
 * unpublished file.
 */
#include "platform/linux/curl_download.hpp"

// The older bitmask options stay for libcurl before 7.85 (Debian 11 has 7.74).
#define CURL_DISABLE_DEPRECATION 1
#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/linux/system_sha256.hpp"
#include "platform/posix/file_writes.hpp"
#include "platform/posix/private_folders.hpp"

namespace velquarin {

// The few libcurl calls the launcher makes, looked up in the loaded library; the header gives
// their types only.
struct CurlDownloader::Functions {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_version_info) versionInfo = nullptr;
  decltype(&curl_easy_init) init = nullptr;
  decltype(&curl_easy_setopt) setopt = nullptr;
  decltype(&curl_easy_perform) perform = nullptr;
  decltype(&curl_easy_getinfo) getinfo = nullptr;
  decltype(&curl_easy_cleanup) cleanup = nullptr;
  decltype(&curl_multi_init) multiInit = nullptr;
  decltype(&curl_multi_add_handle) multiAdd = nullptr;
  decltype(&curl_multi_remove_handle) multiRemove = nullptr;
  decltype(&curl_multi_perform) multiPerform = nullptr;
  decltype(&curl_multi_wait) multiWait = nullptr;
  decltype(&curl_multi_info_read) multiInfoRead = nullptr;
  decltype(&curl_multi_cleanup) multiCleanup = nullptr;
  bool hasProtocolNames = false;  // CURLOPT_PROTOCOLS_STR, from 7.85 on
};

namespace {

// CURLOPT_PROTOCOLS_STR and CURLOPT_REDIR_PROTOCOLS_STR by number: headers before 7.85 lack them.
constexpr auto kProtocolsStr = static_cast<CURLoption>(CURLOPTTYPE_OBJECTPOINT + 318);
constexpr auto kRedirProtocolsStr = static_cast<CURLoption>(CURLOPTTYPE_OBJECTPOINT + 319);
// libcurl packs a version as one byte each for major, minor and patch: 0x07, 0x55 and 0x00 are
// 7.85.0, while 7.74.0 is 0x074a00, below it.
constexpr unsigned kFirstWithProtocolNames = 0x075500;
constexpr long kMostRedirects = 5;

template <typename Function>
bool lookUp(void* library, const char* name, Function& function) {
  // POSIX guarantees that a function's address survives this conversion.
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// The test builds' loopback servers speak plain http; the configure step allows nothing else.
bool isLoopbackHttp(std::string_view url) {
  constexpr std::array<std::string_view, 3> kPrefixes = {
      "http://127.0.0.1:", "http://[::1]:", "http://localhost:"};
  // Iterators, not ranges: libc++ 14, which the libcxx preset builds with, has no ranges::any_of.
  return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                     [url](std::string_view prefix) { return url.starts_with(prefix); });
}

// The file being written: unnamed until its hash matched where the file system allows it, so that
// nothing is left however the launcher ends; else a temporary name beside the destination.
class PartialFile {
 public:
  explicit PartialFile(const std::string& destination) : destination_(destination) {
    const std::string folder = parentFolder(destination);
    // O_TMPFILE takes the folder, not a file name, and fails where the file system lacks support;
    // a named file is then tried. From here on an empty temporary_ with an open fd_ means an
    // unnamed file, which publish() relies on.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd_ >= 0) return;
    temporary_ = destination + ".XXXXXX";
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) temporary_.clear();
  }
  // An unnamed file vanishes with its last descriptor; a named one needs the unlink. After a
  // successful publish() temporary_ is empty and the destination stays.
  ~PartialFile() {
    if (fd_ >= 0) (void)::close(fd_);
    if (!temporary_.empty()) (void)::unlink(temporary_.c_str());
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  int fd() const { return fd_; }

  // Flushed, named and renamed over the destination; errno tells why not.
  bool publish() {
    if (::fsync(fd_) != 0) return false;
    // linkat refuses an existing name, so the file cannot be linked straight over the destination:
    // it first gets a name ending in .new, after any leftover of that name is removed, and the
    // rename below replaces the destination in one step.
    if (temporary_.empty()) {
      // linkat with AT_EMPTY_PATH needs a privilege; the descriptor's /proc link does not.
      temporary_ = destination_ + ".new";
      (void)::unlink(temporary_.c_str());
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        temporary_.clear();
        return false;
      }
    }
    // On failure temporary_ keeps its name, so the destructor removes the file.
    if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) return false;
    temporary_.clear();
    (void)posix::syncFolder(parentFolder(destination_));
    return true;
  }

 private:
  std::string destination_;
  std::string temporary_;
  int fd_ = -1;
};

// Curl's callbacks get this as their context, so it must stay at one address while the transfer
// runs. fd is borrowed from the PartialFile, which closes it.
struct Transfer {
  int fd = -1;
  Sha256 hash;
  std::uint64_t mostBytes = 0;
  // Never above mostBytes, so the subtraction in onData cannot wrap.
  std::uint64_t written = 0;
  DownloadProgress progress;
  // Why the transfer was stopped from here, where it was.
  DownloadOutcome stoppedFor = DownloadOutcome::failed;
};

DownloadOutcome writeFailure(int error) {
  return error == ENOSPC || error == EDQUOT ? DownloadOutcome::diskFull
                                            : DownloadOutcome::folderNotWritable;
}

// Returning anything but the byte count makes curl stop with CURLE_WRITE_ERROR; stoppedFor is set
// first so that describeCurlFailure can tell why. With mostBytes 1000 and written 900, a block of
// 100 bytes is taken and one of 101 is refused whole.
std::size_t onData(char* data, std::size_t size, std::size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const std::size_t bytes = size * count;
  if (bytes > transfer.mostBytes - transfer.written) {
    transfer.stoppedFor = DownloadOutcome::tooLarge;
    return 0;
  }
  std::string_view rest(data, bytes);
  while (!rest.empty()) {
    const ssize_t put = ::write(transfer.fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      transfer.stoppedFor = writeFailure(errno);
      return 0;
    }
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  // Hashed after the whole block is written, so the digest, the count and the file cover the same
  // bytes.
  transfer.hash.update(std::string_view(data, bytes));
  transfer.written += bytes;
  transfer.progress.received = transfer.written;
  return bytes;
}

int onProgress(void* context, curl_off_t total, curl_off_t /*now*/, curl_off_t /*upTotal*/,
               curl_off_t /*upNow*/) {
  auto& transfer = *static_cast<Transfer*>(context);
  // The total is zero while no length is known; onData then holds the bound alone. A known length
  // above mostBytes stops the transfer here, and the non-zero return becomes
  // CURLE_ABORTED_BY_CALLBACK.
  if (total > 0) {
    transfer.progress.total = static_cast<std::uint64_t>(total);
    if (static_cast<std::uint64_t>(total) > transfer.mostBytes) {
      transfer.stoppedFor = DownloadOutcome::tooLarge;
      return 1;
    }
  }
  return 0;
}

DownloadResult outcome(DownloadOutcome what, std::string detail = {}) {
  return {.outcome = what, .detail = std::move(detail)};
}

DownloadResult describeCurlFailure(const CurlDownloader::Functions& f, CURL* curl, CURLcode code,
                                   const Transfer& transfer) {
  long connectCode = 0;
  (void)f.getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  constexpr long kProxyAuthentication = 407;
  // Checked before the code: a proxy that refuses the tunnel may end the transfer with a general
  // error, such as CURLE_RECV_ERROR, that the switch would call interrupted.
  if (connectCode == kProxyAuthentication) return outcome(DownloadOutcome::proxyNeedsPassword);
  switch (code) {
    case CURLE_WRITE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
      return outcome(transfer.stoppedFor);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return outcome(DownloadOutcome::noConnection);
    // Curl uses one code for a connection that took too long and for a transfer that was too slow.
    // A connect time of 0 means that no connection was made; 0.08 seconds, say, means that one
    // was, and the data then stalled.
    case CURLE_OPERATION_TIMEDOUT: {
      double connected = 0;
      (void)f.getinfo(curl, CURLINFO_CONNECT_TIME, &connected);
      return outcome(connected > 0 ? DownloadOutcome::tooSlow : DownloadOutcome::noConnection);
    }
    // A redirect to anything but https is refused as an unsupported protocol.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return outcome(DownloadOutcome::notSecure);
    // CURLOPT_FAILONERROR gives this code for statuses from 400 on: 404 becomes notOnServer with
    // the detail 404, and 503 becomes serverFailed with the detail 503.
    case CURLE_HTTP_RETURNED_ERROR: {
      long status = 0;
      (void)f.getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      constexpr long kNotFound = 404;
      constexpr long kGone = 410;
      if (status == kProxyAuthentication) return outcome(DownloadOutcome::proxyNeedsPassword);
      if (status == kNotFound || status == kGone) {
        return outcome(DownloadOutcome::notOnServer, std::to_string(status));
      }
      return outcome(DownloadOutcome::serverFailed, std::to_string(status));
    }
    case CURLE_TOO_MANY_REDIRECTS:
      return outcome(DownloadOutcome::serverFailed);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return outcome(DownloadOutcome::interrupted);
    default:
      break;
  }
  return outcome(DownloadOutcome::failed, "curl " + std::to_string(static_cast<int>(code)));
}

// A redirect has to lead to https even when the first request may use http. The branch follows the
// version of the loaded library, not the header's.
void setProtocols(const CurlDownloader::Functions& f, CURL* curl, bool loopbackHttp) {
  if (f.hasProtocolNames) {
    (void)f.setopt(curl, kProtocolsStr, loopbackHttp ? "http,https" : "https");
    (void)f.setopt(curl, kRedirProtocolsStr, "https");
  } else {
    const long first = loopbackHttp ? (CURLPROTO_HTTP | CURLPROTO_HTTPS) : CURLPROTO_HTTPS;
    (void)f.setopt(curl, CURLOPT_PROTOCOLS, first);
    (void)f.setopt(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
  }
}

}  // namespace

CurlDownloader::CurlDownloader(std::vector<std::string> libraries)
    : libraries_(std::move(libraries)) {}

CurlDownloader::~CurlDownloader() = default;

const CurlDownloader::Functions* CurlDownloader::functions() {
  if (loaded_) return functions_.get();
  loaded_ = true;
  for (const std::string& name : libraries_) {
    // Kept loaded: libcurl's TLS library cannot be unloaded safely.
    void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) continue;
    Functions found;
    const bool complete = lookUp(library, "curl_global_init", found.globalInit) &&
                          lookUp(library, "curl_version_info", found.versionInfo) &&
                          lookUp(library, "curl_easy_init", found.init) &&
                          lookUp(library, "curl_easy_setopt", found.setopt) &&
                          lookUp(library, "curl_easy_perform", found.perform) &&
                          lookUp(library, "curl_easy_getinfo", found.getinfo) &&
                          lookUp(library, "curl_easy_cleanup", found.cleanup) &&
                          lookUp(library, "curl_multi_init", found.multiInit) &&
                          lookUp(library, "curl_multi_add_handle", found.multiAdd) &&
                          lookUp(library, "curl_multi_remove_handle", found.multiRemove) &&
                          lookUp(library, "curl_multi_perform", found.multiPerform) &&
                          lookUp(library, "curl_multi_wait", found.multiWait) &&
                          lookUp(library, "curl_multi_info_read", found.multiInfoRead) &&
                          lookUp(library, "curl_multi_cleanup", found.multiCleanup);
    // A library that loads but lacks a call or fails to initialise is passed over for the next
    // name; the first that passes both tests is used from then on.
    if (!complete || found.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) continue;
    const curl_version_info_data* version = found.versionInfo(CURLVERSION_NOW);
    found.hasProtocolNames = version != nullptr && version->version_num >= kFirstWithProtocolNames;
    functions_ = std::make_unique<Functions>(found);
    break;
  }
  return functions_.get();
}

// One transfer under way: its file, its easy handle in a multi handle of its own.
struct CurlDownloader::Session {
  Session(const Functions& functions, const std::string& destination, const std::string& sha256)
      : f(functions), file(destination), expected(sha256) {}
  // The easy handle leaves the multi handle before either is freed, the order libcurl asks for.
  // This body runs before the members are destroyed, so the file and the Transfer still exist if
  // curl uses them while closing.
  ~Session() {
    if (multi != nullptr && easy != nullptr) (void)f.multiRemove(multi, easy);
    if (easy != nullptr) f.cleanup(easy);
    if (multi != nullptr) (void)f.multiCleanup(multi);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const Functions& f;
  PartialFile file;
  std::string expected;
  Transfer transfer;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
};

bool CurlDownloader::start(const DownloadRequest& request, const DownloadLimits& limits) {
  // Drops a transfer still under way, with its partial file. ended_ is then preset, so that the
  // plain returns further down already report failed.
  session_.reset();
  ended_ = outcome(DownloadOutcome::failed);
  const Functions* f = functions();
  if (f == nullptr) {
    ended_ = outcome(DownloadOutcome::downloaderMissing, kCurlPackage);
    return false;
  }
  if (request.destination.empty() || request.destination.front() != '/' ||
      !makePrivateFolders(parentFolder(request.destination))) {
    ended_ = outcome(DownloadOutcome::folderNotWritable);
    return false;
  }
  auto session = std::make_unique<Session>(*f, request.destination, request.sha256);
  if (!session->transfer.hash.valid()) {
    ended_ = outcome(DownloadOutcome::downloaderMissing, "libglib2.0-0");
    return false;
  }
  if (session->file.fd() < 0) {
    ended_ = outcome(writeFailure(errno));
    return false;
  }
  Transfer& transfer = session->transfer;
  transfer.fd = session->file.fd();
  transfer.mostBytes = request.mostBytes;
  session->easy = f->init();
  session->multi = f->multiInit();
  CURL* curl = session->easy;
  if (curl == nullptr || session->multi == nullptr) return false;
  (void)f->setopt(curl, CURLOPT_URL, request.url.c_str());
  // Of the options that follow, CURLOPT_FAILONERROR keeps an error page from being written as the
  // file, CURLOPT_NOSIGNAL keeps curl from using signals for its timeouts, and CURLOPT_NOPROGRESS
  // at 0 is what makes curl call onProgress.
  setProtocols(*f, curl, isLoopbackHttp(request.url));
  (void)f->setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  (void)f->setopt(curl, CURLOPT_MAXREDIRS, kMostRedirects);
  (void)f->setopt(curl, CURLOPT_FAILONERROR, 1L);
  (void)f->setopt(curl, CURLOPT_NOSIGNAL, 1L);
  (void)f->setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
  (void)f->setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
  (void)f->setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
  (void)f->setopt(curl, CURLOPT_WRITEFUNCTION, &onData);
  (void)f->setopt(curl, CURLOPT_WRITEDATA, &transfer);
  (void)f->setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
  (void)f->setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  (void)f->setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (f->multiAdd(session->multi, curl) != CURLM_OK) return false;
  // Handing over the pointer leaves the Session where it is on the heap, so the Transfer address
  // given to curl stays valid. A failed start leaves session_ empty, and step() then returns
  // false.
  session_ = std::move(session);
  return true;
}

bool CurlDownloader::step(std::chrono::milliseconds wait) {
  if (!session_) return false;
  const Functions& f = session_->f;
  int running = 0;
  if (f.multiPerform(session_->multi, &running) != CURLM_OK) {
    session_.reset();
    ended_ = outcome(DownloadOutcome::failed);
    return false;
  }
  if (running > 0) {
    (void)f.multiWait(session_->multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    return true;
  }
  int left = 0;
  CURLcode code = CURLE_OK;
  while (const CURLMsg* message = f.multiInfoRead(session_->multi, &left)) {
    if (message->msg == CURLMSG_DONE) code = message->data.result;
  }
  Transfer& transfer = session_->transfer;
  // The order matters: the file is published only after curl reported success and the digest
  // equals the expected one.
  if (code != CURLE_OK) {
    ended_ = describeCurlFailure(f, session_->easy, code, transfer);
  } else if (transfer.hash.hexDigest() != session_->expected) {
    ended_ = outcome(DownloadOutcome::notExpected);
  } else if (!session_->file.publish()) {
    ended_ = outcome(writeFailure(errno));
  } else {
    ended_ = outcome(DownloadOutcome::downloaded);
  }
  // Done last, because describing a failure needs the easy handle and publish() needs the file.
  session_.reset();
  return false;
}

// Once a transfer has ended this is a default DownloadProgress, not the last figures.
DownloadProgress CurlDownloader::progress() const {
  return session_ ? session_->transfer.progress : DownloadProgress{};
}

void CurlDownloader::cancel() {
  // Without a running transfer ended_ is left alone, so a cancel that comes too late does not
  // replace the result.
  if (!session_) return;
  session_.reset();
  ended_ = outcome(DownloadOutcome::cancelled);
}

// Takes the result out: a second call gives failed, as does a call while the transfer is still
// running, which is dropped.
DownloadResult CurlDownloader::finish() {
  session_.reset();
  return std::exchange(ended_, outcome(DownloadOutcome::failed));
}

DownloadResult CurlDownloader::download(const DownloadRequest& request,
                                        const DownloadLimits& limits) {
  // The longest wait of one step; curl returns earlier when a socket is ready. If start() fails
  // the loop is skipped and finish() returns the reason.
  constexpr std::chrono::milliseconds kWait{200};
  if (start(request, limits)) {
    while (step(kWait)) {
    }
  }
  return finish();
}

}  // namespace velquarin
