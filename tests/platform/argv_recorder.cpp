// Stands in for a started program: writes the arguments it was given, one escaped value per line,
// to the file named by VELQUARIN_RECORD. With VELQUARIN_RECORD_AFTER_PARENT=1 it first waits (up to
// ten seconds) for the process that started it to end, and records whether it did. It also records
// how it was started (process_facts.hpp), as taken before it opened anything.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "probe_text.hpp"
#include "process_facts.hpp"

int main(int argc, char** argv) {
  const char* record = std::getenv("VELQUARIN_RECORD");
  if (record == nullptr) return 2;
  const velquarin::testing::ProcessFacts facts = velquarin::testing::currentProcessFacts();
  const pid_t firstParent = getppid();
  const char* afterParent = std::getenv("VELQUARIN_RECORD_AFTER_PARENT");
  bool parentGone = false;
  if (afterParent != nullptr && std::string(afterParent) == "1") {
    const pid_t parent = getppid();
    for (int i = 0; i < 200 && !parentGone; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      parentGone = getppid() != parent;
    }
  }
  const std::string partial = std::string(record) + ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out << "parent-gone " << (parentGone ? 1 : 0) << '\n';
    out << "parent " << firstParent << '\n';
    out << "session-leader " << (facts.sessionLeader ? 1 : 0) << '\n';
    out << "group-leader " << (facts.groupLeader ? 1 : 0) << '\n';
    out << "streams "
        << velquarin::probe::escape(facts.streams[0] + " " + facts.streams[1] + " " +
                                    facts.streams[2])
        << '\n';
    out << "open-files " << velquarin::testing::joined(facts.openFiles) << '\n';
    out << "ignored-signals " << facts.ignoredSignals << '\n';
    out << "blocked-signals " << facts.blockedSignals << '\n';
    for (int i = 1; i < argc; ++i) out << "arg " << velquarin::probe::escape(argv[i]) << '\n';
    if (!out) return 3;
  }
  return std::rename(partial.c_str(), record) == 0 ? 0 : 4;
}
