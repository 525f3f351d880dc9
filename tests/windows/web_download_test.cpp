// The Windows download under Wine: CNG's SHA-256 against the published test vectors, and WinHTTP
// against a small loopback server of the test's own, each way a server can answer.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/web_download.hpp"

namespace velquarin::windows {
namespace {

namespace fs = std::filesystem;

// Checks file hashing against known digests and runs whole downloads from a server inside the test
// process. WinHttpDownloadTest makes a patterned body, hashes it and starts a LoopbackServer,
// whose thread calls back into answer with each request's path. The path thus picks the server's
// behaviour, and download turns it into a request and returns the outcome. Tests then look at both
// that outcome and what is left in the player folder. Scratch folders carry the process id and are
// emptied before use.
fs::path scratchFolder(const std::string& name) {
  fs::path folder = fs::temp_directory_path() /
                    ("velquarin-download-" + name + "-" + std::to_string(GetCurrentProcessId()));
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  return folder;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(WindowsSha256, MatchesThePublishedTestVectors) {
  const fs::path folder = scratchFolder("sha");
  const std::map<std::string, std::string> vectors = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  int i = 0;
  // The empty message must give a digest too; only a file that cannot be read, as below, gives no
  // value.
  for (const auto& [message, digest] : vectors) {
    const fs::path file = folder / std::to_string(i++);
    std::ofstream(file, std::ios::binary) << message;
    EXPECT_EQ(fileSha256(file.string()), digest) << message.size() << " bytes";
  }
  EXPECT_EQ(fileSha256((folder / "missing").string()), std::nullopt);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// Answers each connection with what `answer` gives for the request's path, then closes it.
class LoopbackServer {
 public:
  // Leaves the port at 0 in bind, so the system picks a free one and getsockname reads it back for
  // url(). Listening starts before the thread does, so an early connection waits in the queue. If
  // a step fails, no thread is started and port_ stays 0.
  explicit LoopbackServer(std::function<std::string(const std::string& path)> answer)
      : answer_(std::move(answer)) {
    WSADATA data{};
    (void)WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        listen(listener_, 8) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    // Closing the listener makes a blocked accept fail, which ends serve(); the flag ends it when
    // the thread is busy with a client instead. The join comes before WSACleanup because the
    // thread still uses sockets.
    stopping_.store(true);
    closesocket(listener_);
    if (thread_.joinable()) thread_.join();
    WSACleanup();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Serves one client at a time, on the server's own thread.
  void serve() {
    while (!stopping_.load()) {
      const SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      std::string request;
      char buffer[4096];
      // The request may come in several pieces, so it is read up to the blank line that ends its
      // headers. A client that closes early ends the loop too.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      // Takes the word between the first two spaces: in "GET /404 HTTP/1.1" start is 4, the next
      // space is at 8, and the path is "/404". With no space at all, find gives npos, start wraps
      // to 0 and the whole text is taken.
      const std::size_t start = request.find(' ') + 1;
      const std::string path = request.substr(start, request.find(' ', start) - start);
      const std::string response = answer_(path);
      // send may accept only part of the data. It fails once the client has hung up, which ends
      // only this answer, not the server.
      for (std::size_t sent = 0; sent < response.size();) {
        const int put =
            send(client, response.data() + sent, static_cast<int>(response.size() - sent), 0);
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
      }
      shutdown(client, SD_BOTH);
      closesocket(client);
    }
  }

  std::function<std::string(const std::string&)> answer_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Extra headers must each end in CR LF, because the blank line that closes the header block is
// added right after them.
std::string response(const std::string& status, const std::string& body,
                     const std::string& headers = "") {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

class WinHttpDownloadTest : public ::testing::Test {
 protected:
  WinHttpDownloadTest()
      : folder(scratchFolder("http")),
        body(200000, 'x'),
        server([this](const std::string& path) { return answer(path); }) {
    // The bytes run 0, 138, 25 and so on, repeating every 251, so a piece lost, repeated or moved
    // would generally change the content, which a body of one letter would not show.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7919) % 251);
    // The temporary stream closes at the end of this statement, so the file is complete when it is
    // hashed.
    std::ofstream(folder / "expected", std::ios::binary) << body;
    sha256 = fileSha256((folder / "expected").string()).value_or("");
    fs::remove(folder / "expected");
  }
  ~WinHttpDownloadTest() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Runs on the server's thread. It only reads body and the server's port, which no longer change
  // once the fixture is built.
  std::string answer(const std::string& path) {
    if (path == "/flashplayer_32_sa.exe") return response("200 OK", body);
    if (path == "/404") return response("404 Not Found", "");
    if (path == "/500") return response("500 Internal Server Error", "");
    if (path == "/407") return response("407 Proxy Authentication Required", "");
    // The target would serve the right file, but over plain HTTP, and a redirect there is refused.
    if (path == "/to-http") {
      return response("302 Found", "",
                      "Location: " + server.url("/flashplayer_32_sa.exe") + "\r\n");
    }
    // Promises 200000 bytes, sends 100000 and lets the server close the connection.
    if (path == "/halfway") {
      return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body.substr(0, body.size() / 2);
    }
    return response("404 Not Found", "");
  }

  // The default limit, 1048576 bytes, leaves ample room for the body, and an empty hash stands for
  // the body's true one.
  DownloadResult download(const std::string& path, std::uint64_t most = 1 << 20,
                          const std::string& hash = "") {
    DownloadState state;
    WinHttpDownload fetch;
    const DownloadRequest request{.url = server.url(path),
                                  .sha256 = hash.empty() ? sha256 : hash,
                                  .destination = destination().string(),
                                  .mostBytes = most,
                                  .windowTitle = {},
                                  .cancelButton = {},
                                  .progressText = {}};
    DownloadResult result = fetch.run(request, state);
    // Must be set after failures too, as every test downloads through here.
    EXPECT_TRUE(state.finished.load());
    return result;
  }

  // The fixture never creates the player folder, so the download has to.
  fs::path destination() const { return folder / "player" / "flashplayer_32_sa.exe"; }

  std::vector<std::string> leftInPlayerFolder() const {
    std::vector<std::string> names;
    std::error_code ignored;
    // With the error code, a folder that does not exist lists as empty instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder / "player", ignored)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path folder;
  std::string body;
  std::string sha256;
  // Declared last, so it is destroyed first: its thread is joined before the body that answer
  // reads goes away.
  LoopbackServer server;
};

TEST_F(WinHttpDownloadTest, TheFileArrivesWholeUnderItsNameInThePlayerFolder) {
  // The constructor turns a failed hash into an empty string; this stops the test there.
  ASSERT_EQ(sha256.size(), 64U);
  const DownloadResult result = download("/flashplayer_32_sa.exe");
  EXPECT_EQ(result.outcome, DownloadOutcome::downloaded) << result.detail;
  EXPECT_EQ(readAll(destination()), body);
  // Exactly one name, so no partial file may remain beside it.
  EXPECT_EQ(leftInPlayerFolder(), std::vector<std::string>{"flashplayer_32_sa.exe"});
}

TEST_F(WinHttpDownloadTest, EachFailureIsToldApartAndLeavesNothing) {
  struct Case {
    std::string path;
    DownloadOutcome outcome;
  };
  const std::vector<Case> cases = {
      {"/404", DownloadOutcome::notOnServer},        {"/500", DownloadOutcome::serverFailed},
      {"/407", DownloadOutcome::proxyNeedsPassword}, {"/to-http", DownloadOutcome::notSecure},
      {"/halfway", DownloadOutcome::interrupted},
  };
  for (const Case& failure : cases) {
    EXPECT_EQ(download(failure.path).outcome, failure.outcome) << failure.path;
    EXPECT_TRUE(leftInPlayerFolder().empty()) << failure.path;
  }
  // One byte below the body's size, 199999 against 200000, tests the limit at its edge.
  EXPECT_EQ(download("/flashplayer_32_sa.exe", body.size() - 1).outcome, DownloadOutcome::tooLarge);
  // Size and transfer are fine here, so only the digest can refuse the file.
  EXPECT_EQ(download("/flashplayer_32_sa.exe", 1 << 20, std::string(64, '0')).outcome,
            DownloadOutcome::notExpected);
  EXPECT_TRUE(leftInPlayerFolder().empty());
}

}  // namespace
}  // namespace velquarin::windows
