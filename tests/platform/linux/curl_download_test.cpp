// The Linux download against a loopback server the test starts (tests/support/download-server),
// and GLib's SHA-256 against the published test vectors.
#include "platform/linux/curl_download.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/linux_platform.hpp"
#include "platform/linux/system_sha256.hpp"
#include "scratch_folder.hpp"

namespace velquarin {
namespace {

namespace fs = std::filesystem;
using ::velquarin::testing::ScratchFolder;

TEST(Sha256, MatchesThePublishedTestVectors) {
  struct Vector {
    std::string message;
    const char* digest;
  };
  const std::vector<Vector> vectors = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The same vectors run through both choices of library, so a fault in one cannot hide behind the
  // other.
  for (const auto library : {Sha256::Library::fastest, Sha256::Library::glib}) {
    for (const Vector& vector : vectors) {
      Sha256 hash(library);
      ASSERT_TRUE(hash.valid());
      // In uneven pieces, as a download brings them.
      std::string_view rest = vector.message;
      // The pieces grow as 1, 4, 13, 40, 121, so their ends fall at uneven places in SHA-256's
      // 64-byte blocks. The 56-byte message goes in as 1, 4, 13 and 38. The empty message makes no
      // update call at all, which checks the digest of a hash that was never fed.
      for (std::size_t piece = 1; !rest.empty(); piece = piece * 3 + 1) {
        const std::size_t take = std::min(piece, rest.size());
        hash.update(rest.substr(0, take));
        rest.remove_prefix(take);
      }
      EXPECT_EQ(hash.hexDigest(), vector.digest) << vector.message.size() << " bytes";
    }
  }
  ScratchFolder scratch;
  const fs::path file = scratch.file("abc", "abc");
  EXPECT_EQ(fileSha256(file.string()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A file that cannot be read has to give no digest, not the digest of empty input.
  EXPECT_EQ(fileSha256((scratch / "missing").string()), std::nullopt);
}

// The server, started for one test and ended with it.
class DownloadServer {
 public:
  // Starts the server and waits until it has written its port and the file's hash to the ready
  // file. A failure does not throw: the port stays 0 when nothing was read, so a test asserts
  // ready() before it uses the server. A non-empty tls list is passed on after "--tls"; the one
  // test that uses it gives the certificate, then the key.
  DownloadServer(const fs::path& file, const fs::path& ready,
                 const std::vector<std::string>& tls = {}) {
    std::vector<std::string> arguments = {
        "python3", VELQUARIN_DOWNLOAD_SERVER, "--file", file.string(), "--ready", ready.string()};
    if (!tls.empty()) {
      arguments.emplace_back("--tls");
      arguments.insert(arguments.end(), tls.begin(), tls.end());
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // The pointers lead into the strings of arguments, so that vector must not change between here
    // and the spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // After a failed spawn the pid has no defined value; 0 marks that there is no child, for the
    // loop below and for the destructor.
    if (::posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
    // Ready once its line is there; it may take a while on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid_ != 0 && std::chrono::steady_clock::now() < deadline) {
      // Opened afresh on each round, because the file may not exist yet or may not hold both
      // values.
      std::ifstream in(ready);
      if (in >> port_ >> sha256_) break;
      // The server ended before it was ready. This call has already reaped it, so the pid is
      // cleared: the system may give that number to another process, which the destructor would
      // then kill.
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~DownloadServer() {
    // Without this check, kill with pid 0 would signal the test's own process group.
    if (pid_ == 0) return;
    (void)::kill(pid_, SIGKILL);
    (void)::waitpid(pid_, nullptr, 0);
  }
  // A copy would hold the same pid, and both destructors would kill and wait for it.
  DownloadServer(const DownloadServer&) = delete;
  DownloadServer& operator=(const DownloadServer&) = delete;

  bool ready() const { return port_ != 0; }
  const std::string& sha256() const { return sha256_; }
  std::string url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
  std::string sha256_;
};

// Bytes that repeat only after 251, so that a piece lost or doubled changes the hash.
std::string patternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // 251 is prime and does not divide 7919, so a run of 251 bytes holds each value from 0 to 250
  // once: the first are 0, 138 and 25. A shift by anything but a multiple of 251 therefore puts a
  // different byte at each place.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
  return bytes;
}

// Runs the program with these arguments, its output thrown away; true when it ended with 0.
bool runQuietly(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  // posix_spawnp asks for pointers to non-const characters but does not write through them, so the
  // cast leaves the command as it was.
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  (void)posix_spawn_file_actions_init(&actions);
  (void)posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  (void)posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  (void)posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The wait runs only for a child that was started. A child ended by a signal has no exit status
  // and counts as a failure, as does a program that could not be found.
  return started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// GoogleTest builds this fixture anew for each test, so folder, server and downloader are not
// shared between tests.
class CurlDownload : public ::testing::Test {
 protected:
  CurlDownload()
      : body(patternBytes(kSize)),
        server(scratch.file("served", body), scratch / "ready"),
        destination(scratch / "home/.local/share/velquarin/player/flashplayer") {
    // A proxy of the machine's would stand between the test and its server.
    for (const char* variable :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      (void)unsetenv(variable);
    }
  }

  // The limit equals the body's size, so a whole file is just allowed, and the hash is the one the
  // server reported. A test that wants a refusal changes one of these fields in its copy.
  DownloadRequest request(const std::string& url) const {
    return {.url = url,
            .sha256 = server.sha256(),
            .destination = destination.string(),
            .mostBytes = kSize,
            .windowTitle = "Baixando o Flash Player",
            .cancelButton = "Cancelar",
            .progressText = {}};
  }

  // Nothing but what was published is in the player folder.
  std::vector<std::string> leftInFolder() const {
    std::vector<std::string> names;
    names.reserve(1);
    std::error_code ignored;
    // With an error_code a missing folder gives an empty range instead of an exception, so a
    // download that ended before the folder was made also counts as leaving nothing.
    for (const auto& entry : fs::directory_iterator(destination.parent_path(), ignored)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  static constexpr std::size_t kSize = std::size_t{300} * 1024;
  // Members are built in this order, and the constructor relies on it: the server needs the folder
  // and the body to write its served file. Destruction runs the other way, so the server is ended
  // before the scratch folder object goes.
  ScratchFolder scratch;
  std::string body;
  DownloadServer server;
  fs::path destination;
  CurlDownloader downloader;
};

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST_F(CurlDownload, TheWholeFileArrivesAtTheDestinationOnlyWhenItsHashMatches) {
  ASSERT_TRUE(server.ready());
  for (const std::string path : {"/file/flashplayer", "/chunked/flashplayer"}) {
    std::error_code ignored;
    // Without this the second path could pass on the file the first one left.
    fs::remove(destination, ignored);
    const DownloadResult result = downloader.download(request(server.url("http", path)));
    EXPECT_EQ(result.outcome, DownloadOutcome::downloaded) << path << " " << result.detail;
    EXPECT_EQ(readAll(destination), body) << path;
    // The exact list also shows that no temporary file stays beside the published one.
    EXPECT_EQ(leftInFolder(), std::vector<std::string>{"flashplayer"}) << path;
  }
}

struct FailureCase {
  std::string path;
  DownloadOutcome outcome;
  std::string detail;
};

TEST_F(CurlDownload, EachFailureIsToldApartAndLeavesNothing) {
  ASSERT_TRUE(server.ready());
  const std::vector<FailureCase> cases = {
      {"/status/404", DownloadOutcome::notOnServer, "404"},
      {"/status/410", DownloadOutcome::notOnServer, "410"},
      {"/status/500", DownloadOutcome::serverFailed, "500"},
      {"/status/503", DownloadOutcome::serverFailed, "503"},
      {"/status/407", DownloadOutcome::proxyNeedsPassword, ""},
      {"/halfway/flashplayer", DownloadOutcome::interrupted, ""},
      // A redirect to http, even from loopback http, is never followed.
      {"/redirect/1/file/flashplayer", DownloadOutcome::notSecure, ""},
  };
  // The cases share one downloader, so a failure must not spoil the request after it. The detail
  // is compared exactly: the plain status failures carry their number, while 407 and the failures
  // that are not about a status carry nothing.
  for (const FailureCase& failure : cases) {
    const DownloadResult result = downloader.download(request(server.url("http", failure.path)));
    EXPECT_EQ(result.outcome, failure.outcome) << failure.path;
    EXPECT_EQ(result.detail, failure.detail) << failure.path;
    EXPECT_FALSE(fs::exists(destination)) << failure.path;
    EXPECT_TRUE(leftInFolder().empty()) << failure.path;
  }
}

TEST_F(CurlDownload, AFileOtherThanThePinnedOneIsNotKept) {
  ASSERT_TRUE(server.ready());
  DownloadRequest asked = request(server.url("http", "/file/flashplayer"));
  // The body still arrives whole and within the limit, so it is the comparison of hashes that
  // refuses it.
  asked.sha256 = std::string(64, '0');
  EXPECT_EQ(downloader.download(asked).outcome, DownloadOutcome::notExpected);
  EXPECT_TRUE(leftInFolder().empty());
  // What was there before stays as it was.
  std::filesystem::create_directories(destination.parent_path());
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // download starts. Finding it unchanged afterwards shows that unchecked bytes do not go straight
  // to the destination.
  std::ofstream(destination) << "antes";
  EXPECT_EQ(downloader.download(asked).outcome, DownloadOutcome::notExpected);
  EXPECT_EQ(readAll(destination), "antes");
  EXPECT_EQ(leftInFolder(), std::vector<std::string>{"flashplayer"});
}

TEST_F(CurlDownload, MoreThanTheLimitStopsTheDownloadWithOrWithoutALength) {
  ASSERT_TRUE(server.ready());
  for (const std::string path : {"/file/flashplayer", "/chunked/flashplayer"}) {
    DownloadRequest asked = request(server.url("http", path));
    // One byte under the body, 307199 against 307200, so a check that is off by one would let the
    // file through.
    asked.mostBytes = kSize - 1;
    EXPECT_EQ(downloader.download(asked).outcome, DownloadOutcome::tooLarge) << path;
    EXPECT_TRUE(leftInFolder().empty()) << path;
  }
}

TEST_F(CurlDownload, AServerThatStallsIsTooSlow) {
  ASSERT_TRUE(server.ready());
  // Two seconds of stall keep the test short, while the longer limit for connecting leaves room on
  // a busy machine.
  const DownloadLimits shortLimits{
      .connect = std::chrono::seconds(15), .stall = std::chrono::seconds(2), .lowSpeedBytes = 1024};
  const DownloadResult result =
      downloader.download(request(server.url("http", "/stall/flashplayer")), shortLimits);
  EXPECT_EQ(result.outcome, DownloadOutcome::tooSlow);
  EXPECT_TRUE(leftInFolder().empty());
}

TEST_F(CurlDownload, NoServerListeningIsNoConnection) {
  // A port nothing listens on: bound and closed by this test.
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in the address is still 0, which asks the system for a free one; getsockname then
  // reads back which it chose. The socket never listens, and it is closed before the download, so
  // a connection to that port is refused.
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
  (void)::close(socket);
  const DownloadResult result = downloader.download(
      request("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/flashplayer"));
  EXPECT_EQ(result.outcome, DownloadOutcome::noConnection);
}

TEST_F(CurlDownload, CancelledHalfWayLeavesNothing) {
  ASSERT_TRUE(server.ready());
  ASSERT_TRUE(downloader.start(request(server.url("http", "/slow/flashplayer"))));
  // Drives the transfer by hand until the first bytes are in or there are no more steps. The check
  // after the loop rules out the second case, where the cancel would not come in the middle of a
  // transfer.
  while (downloader.step(std::chrono::milliseconds(50)) && downloader.progress().received == 0) {
  }
  EXPECT_GT(downloader.progress().received, 0U);
  downloader.cancel();
  // finish() is still called after cancel(), as it is what reports the outcome.
  EXPECT_EQ(downloader.finish().outcome, DownloadOutcome::cancelled);
  EXPECT_TRUE(leftInFolder().empty());
}

TEST_F(CurlDownload, WithoutLibcurlTheBoxCanNameThePackage) {
  // This downloader gets its own list of library names, with one that cannot be loaded. The
  // server's readiness is not asserted, since without libcurl no request is sent.
  CurlDownloader missing({"libcurl-velquarin-missing.so.4"});
  const DownloadResult result = missing.download(request(server.url("http", "/file/x")));
  EXPECT_EQ(result.outcome, DownloadOutcome::downloaderMissing);
  EXPECT_EQ(result.detail, kCurlPackage);
}

TEST_F(CurlDownload, AnUntrustedCertificateIsNotSecureAndNothingIsKept) {
  const fs::path cert = scratch / "cert.pem";
  const fs::path key = scratch / "key.pem";
  if (!runQuietly({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                   key.string(), "-out", cert.string()})) {
    GTEST_SKIP() << "openssl could not make a certificate";
  }
  // This second server needs a ready file of its own: "ready" already holds the first server's
  // line, and reading that would give the wrong port at once.
  const DownloadServer secure(scratch / "served", scratch / "ready-tls",
                              {cert.string(), key.string()});
  ASSERT_TRUE(secure.ready());
  DownloadRequest asked = request(secure.url("https", "/file/flashplayer"));
  // The hash comes from this server too, so a wrong hash cannot be the cause of the refusal.
  asked.sha256 = secure.sha256();
  EXPECT_EQ(downloader.download(asked).outcome, DownloadOutcome::notSecure);
  EXPECT_TRUE(leftInFolder().empty());
}

TEST_F(CurlDownload, AFullDiskIsSaidSoAndLeavesNothing) {
  ASSERT_TRUE(server.ready());
  // A small tmpfs of this test's own, in a mount namespace of its own (each test is a process).
  const fs::path folder = destination.parent_path();
  fs::create_directories(folder);
  // The order matters: first the new namespace, then the whole tree made private so that the mount
  // does not spread to the machine's, then the tmpfs. Its 64 KiB cannot hold the 300 KiB body, so
  // the disk fills part-way. These calls need privileges, and the test is skipped where they are
  // refused.
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs could be mounted here";
  }
  const DownloadResult result =
      downloader.download(request(server.url("http", "/file/flashplayer")));
  EXPECT_EQ(result.outcome, DownloadOutcome::diskFull);
  EXPECT_TRUE(leftInFolder().empty());
  (void)::umount(folder.c_str());
}

// The platform with the fake module, its box shown first as the flow does.
class PlatformDownload : public CurlDownload {
 protected:
  // The environment is set before the first box is run, and that box comes before any download.
  // Its one button is both the default and the cancel button, so either way of closing it gives
  // the same index.
  PlatformDownload()
      : platform({"velquarin-launcher"},
                 {.executable = "/opt/velquarin/launcher/velquarin-launcher",
                  .settingsFile = (scratch / "launcher.conf").string(),
                  .interactionLock = (scratch / "ui.lock").string(),
                  .uiModule = VELQUARIN_FAKE_UI_WORKS}) {
    (void)setenv("DISPLAY", ":velquarin-test", 1);
    (void)setenv("VELQUARIN_FAKE_UI_RECORD", record.c_str(), 1);
    (void)platform.runAlertWithButtons({.messageText = "Flash Player não encontrado",
                                        .informativeText = "",
                                        .buttons = {"Baixar o Flash Player"},
                                        .defaultButton = 0,
                                        .cancelButton = 0});
  }
  // Runs even when an ASSERT has left the test early, so the cancel setting does not stay behind
  // in the process.
  ~PlatformDownload() override {
    (void)unsetenv("VELQUARIN_FAKE_UI_CANCEL_AFTER_BYTES");
    (void)unsetenv("DISPLAY");
  }

  // Declared before the platform and built from the base class's scratch folder, which already
  // exists by then.
  fs::path record = scratch / "ui-record";
  LinuxPlatform platform;
};

TEST_F(PlatformDownload, TheProgressWindowIsShownUntilTheFileHasArrived) {
  ASSERT_TRUE(server.ready());
  DownloadRequest asked = request(server.url("http", "/slow/flashplayer"));
  // Writes "1024 de 307200", or "1024 de ?" when the total is not known. The last check looks for
  // " de 307200", so it also fails if the total never reaches this function.
  asked.progressText = [](std::uint64_t received, std::optional<std::uint64_t> total) {
    return std::to_string(received) + " de " + (total ? std::to_string(*total) : "?");
  };
  EXPECT_EQ(platform.downloadFile(asked).outcome, DownloadOutcome::downloaded);
  EXPECT_EQ(readAll(destination), body);
  const std::string shown = readAll(record);
  EXPECT_NE(shown.find("progress Baixando o Flash Player|Cancelar\n"), std::string::npos) << shown;
  // What has arrived, of the whole, as the window last wrote it before the end.
  EXPECT_NE(shown.find(" de " + std::to_string(kSize) + "\n"), std::string::npos) << shown;
}

TEST_F(PlatformDownload, CancelInTheWindowStopsTheDownloadAndLeavesNothing) {
  ASSERT_TRUE(server.ready());
  // Asserted, because without the variable the fake window would not cancel and the download would
  // run to its end.
  ASSERT_EQ(setenv("VELQUARIN_FAKE_UI_CANCEL_AFTER_BYTES", "1", 1), 0);
  DownloadRequest asked = request(server.url("http", "/slow/flashplayer"));
  asked.progressText = [](std::uint64_t received, std::optional<std::uint64_t>) {
    return received == 0 ? std::string("0,0 MB") : std::to_string(received);
  };
  EXPECT_EQ(platform.downloadFile(asked).outcome, DownloadOutcome::cancelled);
  // The outcome alone does not show where the cancel came from; the record shows that it came
  // through the window.
  EXPECT_NE(readAll(record).find("progress cancelled"), std::string::npos);
  EXPECT_TRUE(leftInFolder().empty());
}

}  // namespace
}  // namespace velquarin
