// The Windows launcher's own log and its one-box-at-a-time lock, under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/interaction_lock.hpp"
#include "platform/windows/launcher_log.hpp"

namespace velquarin::windows {
namespace {

// Exercises the log against a real file and the interaction lock against real named mutexes. The
// fixture gives each test a scratch folder named after the process, which SetUp makes and TearDown
// removes with all in it; appended lines are then read back from disk through text and lines. The
// lock tests share no fixture: each builds a mutex name from the process id, and a second thread
// plays the other launcher, because Windows mutexes belong to threads and their owner may take
// them again.
class LauncherLogTest : public ::testing::Test {
 protected:
  const std::filesystem::path folder_ = std::filesystem::temp_directory_path() /
                                        ("velquarin log " + std::to_string(GetCurrentProcessId()));
  // In a folder that is not there yet, as on the first refused link.
  const std::filesystem::path log_ = folder_ / L"Velquarin ação" / L"launcher.log";

  void TearDown() override { std::filesystem::remove_all(folder_); }

  void SetUp() override { std::filesystem::create_directories(folder_); }

  // Binary mode keeps the CR LF pairs that lines() splits on and makes the length equal the size
  // on disk. A missing file reads as empty.
  std::string text() const {
    std::ifstream file(log_, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> found;
    const std::string all = text();
    std::size_t start = 0;
    for (std::size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
      found.push_back(all.substr(start, end - start));
    }
    // After the last CR LF, start stands just past it, so it equals the size only when nothing
    // unfinished trails. An empty log passes with 0 and 0.
    EXPECT_EQ(start, all.size()) << "a line without its end";
    return found;
  }
};

TEST_F(LauncherLogTest, WritesOneTimedLinePerEvent) {
  const LauncherLog log(log_.wstring());
  ASSERT_TRUE(log.append("link recusado: target-path"));
  // The CR and the LF each turn into one space, hence the two spaces expected below. Were they
  // written as they are, text from a link could add a line of its own and three lines would be
  // found.
  ASSERT_TRUE(log.append("link recusado: scheme\r\nforged line"));

  const std::vector<std::string> written = lines();
  ASSERT_EQ(written.size(), 2U);
  const std::regex timed(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4} (.*))");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(written[0], match, timed)) << written[0];
  EXPECT_EQ(match[1], "link recusado: target-path");
  ASSERT_TRUE(std::regex_match(written[1], match, timed)) << written[1];
  EXPECT_EQ(match[1], "link recusado: scheme  forged line");
}

TEST_F(LauncherLogTest, DropsItsOlderHalfBeforeALineWouldTakeItPastItsSize) {
  // A line here is 34 to 36 bytes: 24 of time, a space, the event and CR LF. The 200 events come
  // to about 7000 bytes, so the log has to be shortened several times over.
  constexpr std::size_t kMost = 1000;
  const LauncherLog log(log_.wstring(), kMost);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(log.append("event " + std::to_string(i)));
    ASSERT_LE(text().size(), kMost) << "after event " << i;
  }
  const std::vector<std::string> kept = lines();
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(kept.back().ends_with(" event 199"));
  EXPECT_GT(text().size(), kMost / 3) << "only the older half goes";
  // Whole lines, newest last, none left out in between.
  const int first = std::stoi(kept.front().substr(kept.front().rfind(' ') + 1));
  // The first kept number sets the count: if the log starts at event 180, the next line must be
  // 181, and so on without a gap.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_TRUE(kept[i].ends_with(" event " + std::to_string(first + static_cast<int>(i))))
        << kept[i];
  }
}

TEST_F(LauncherLogTest, LaunchersWritingAtOnceLoseNoLine) {
  // Small enough that the log is shortened meanwhile, large enough to keep what the last wrote.
  constexpr std::size_t kMost = 4096;
  // Four writers of 40 lines, 43 or 44 bytes each, make 7000 bytes against a limit of 4096, so
  // shortening must happen during the run. Each thread has a LauncherLog of its own, as separate
  // launchers would.
  constexpr int kWriters = 4;
  std::vector<std::thread> writers;
  writers.reserve(kWriters);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([this, w] {
      const LauncherLog log(log_.wstring(), kMost);
      for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(log.append("writer " + std::to_string(w) + " event " + std::to_string(i)));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_LE(text().size(), kMost);
  // A line torn or mixed with another writer's would not match as a whole.
  const std::regex whole(R"(\S+ writer \d event \d+)");
  for (const std::string& line : lines()) EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

TEST_F(LauncherLogTest, AFolderInTheLogsPlaceIsLeftAlone) {
  std::filesystem::create_directories(log_);
  EXPECT_FALSE(LauncherLog(log_.wstring()).append("link recusado: scheme"));
  EXPECT_TRUE(std::filesystem::is_directory(log_));
  EXPECT_FALSE(LauncherLog(L"").append("link recusado: scheme"));
}

TEST(LocalTime, IsTheLocalClockWithItsDistanceFromUtc) {
  const std::string now = localTimeNow();
  ASSERT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4})")))
      << now;
  SYSTEMTIME local{};
  GetLocalTime(&local);
  EXPECT_EQ(std::stoi(now.substr(0, 4)), local.wYear);
}

// --- One box at a time ---------------------------------------------------------------------------

// Owns the lock on a thread of its own, as another launcher would, until told to end.
class OtherLauncher {
 public:
  explicit OtherLauncher(const std::wstring& name)
      : claimed_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        end_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        thread_([this, name] {
          // The lock is made, claimed and destroyed on this one thread, since only the owning
          // thread can release a mutex.
          InteractionLock lock(name);
          held_ = lock.claim();
          SetEvent(claimed_);
          WaitForSingleObject(end_, INFINITE);
        }) {
    // held_ is written before the event is set, so held() can be read without a race once the
    // constructor returns.
    WaitForSingleObject(claimed_, INFINITE);
  }
  ~OtherLauncher() {
    SetEvent(end_);
    // The thread still waits on end_, so both handles must stay open until it has been joined.
    thread_.join();
    CloseHandle(claimed_);
    CloseHandle(end_);
  }
  OtherLauncher(const OtherLauncher&) = delete;
  OtherLauncher& operator=(const OtherLauncher&) = delete;
  bool held() const { return held_; }

 private:
  HANDLE claimed_;
  HANDLE end_;
  bool held_ = false;
  // Declared last so that both events and held_ are initialised before the thread starts using
  // them.
  std::thread thread_;
};

std::wstring testMutexName() {
  return L"Local\\Velquarin.Tests.Interaction." + std::to_wstring(GetCurrentProcessId());
}

TEST(InteractionLock, TheFirstToShowSomethingHoldsItUntilItEnds) {
  const std::wstring name = testMutexName();
  {
    const OtherLauncher other(name);
    ASSERT_TRUE(other.held());
    InteractionLock mine(name);
    EXPECT_FALSE(mine.claim()) << "another launcher shows something";
    EXPECT_FALSE(mine.claim());
  }
  // Once it has ended, however it ended.
  InteractionLock mine(name);
  EXPECT_TRUE(mine.claim());
  EXPECT_TRUE(mine.claim()) << "held for the rest of the run";
  // The claim is made on another thread; on this one the mutex would be granted again.
  const OtherLauncher later(name);
  EXPECT_FALSE(later.held());
}

TEST(InteractionLock, AThreadThatEndsHoldingItLetsItGo) {
  const std::wstring name = testMutexName() + L".abandoned";
  // This open handle keeps the mutex in existence after its thread ends. Without it the object
  // would vanish and the claim would meet a new mutex, not an abandoned one.
  HANDLE mutex = nullptr;
  // Ends without releasing it, as a launcher that crashed would.
  std::thread([&name, &mutex] { mutex = CreateMutexW(nullptr, TRUE, name.c_str()); }).join();
  ASSERT_NE(mutex, nullptr);
  InteractionLock mine(name);
  EXPECT_TRUE(mine.claim());
  CloseHandle(mutex);
}

TEST(InteractionLock, WhereNoMutexCanBeHadNothingIsHeldBack) {
  // A name Windows refuses for a mutex: another kind of object holds it.
  const std::wstring name = testMutexName() + L".event";
  // Events and mutexes share one namespace, so creating a mutex under this name fails. The claim
  // still succeeds, so that a launcher can show its box.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(event, nullptr);
  InteractionLock mine(name);
  EXPECT_TRUE(mine.claim());
  CloseHandle(event);
}

}  // namespace
}  // namespace velquarin::windows
