// Stands in for a Linux projector in the end-to-end tests. Appends one record per start to the
// file named by VELQUARIN_PROJECTOR_RECORD, in the recording open tool's format (the argument
// count, then every argument after the program's own name, each ended by NUL), and refuses to run
// without it. With VELQUARIN_PROJECTOR_FACTS set it first writes there how it was started, as
// NUL-ended "key value" fields: "pid", "program" (its argv[0]), "session-leader", "group-leader",
// "stdin", "stdout", "stderr", "open-files", "ignored-signals", "blocked-signals" (as masks), and
// "parent-libraries" (the shared objects mapped in the process that started it, by file name, read
// from /proc/<parent>/maps at once), "working-folder" and "env NAME=VALUE" for each variable. With
// VELQUARIN_PROJECTOR_LINGER=SECONDS it stays that long after recording, like a running game; with
// VELQUARIN_PROJECTOR_FAIL=TEXT it writes TEXT and a line of blanks on its standard error after
// recording and ends with status 3, like a projector that cannot run.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "process_facts.hpp"

namespace {

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

std::string field(const std::string& text) { return text + '\0'; }

// What the starter had loaded when this process began: it may have ended a moment later.
std::string parentLibraries() {
  std::ifstream maps("/proc/" + std::to_string(getppid()) + "/maps");
  std::set<std::string> names;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.rfind('/');
    if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
    names.insert(line.substr(slash + 1));
  }
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

std::string workingFolder() {
  std::string folder(4096, '\0');
  if (getcwd(folder.data(), folder.size()) == nullptr) return {};
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}

// Written whole under another name first, so a reader never sees half of it.
bool writeFacts(const std::string& path, int argc, char** argv) {
  const std::string libraries = parentLibraries();
  const velquarin::testing::ProcessFacts facts = velquarin::testing::currentProcessFacts();
  std::string bytes = field("pid " + std::to_string(getpid())) +
                      field(std::string("program ") + (argc > 0 ? argv[0] : "")) +
                      field(std::string("session-leader ") + (facts.sessionLeader ? "1" : "0")) +
                      field(std::string("group-leader ") + (facts.groupLeader ? "1" : "0")) +
                      field("stdin " + facts.streams[0]) + field("stdout " + facts.streams[1]) +
                      field("stderr " + facts.streams[2]) +
                      field("open-files " + velquarin::testing::joined(facts.openFiles)) +
                      field("ignored-signals " + facts.ignoredSignals) +
                      field("blocked-signals " + facts.blockedSignals) +
                      field("parent-libraries " + libraries) +
                      field("working-folder " + workingFolder());
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bytes += field(std::string("env ") + *entry);
  }
  const std::string partial = path + ".partial";
  const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool wrote = writeAll(fd, bytes);
  return close(fd) == 0 && wrote && std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* record = std::getenv("VELQUARIN_PROJECTOR_RECORD");
  if (record == nullptr || *record == '\0') return 64;
  if (const char* facts = std::getenv("VELQUARIN_PROJECTOR_FACTS")) {
    if (!writeFacts(facts, argc, argv)) return 65;
  }
  std::string bytes = field(std::to_string(argc > 0 ? argc - 1 : 0));
  for (int i = 1; i < argc; ++i) bytes += field(argv[i]);
  // One write in append mode, so two starts cannot interleave their records.
  const int fd = open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0 || !writeAll(fd, bytes) || close(fd) != 0) return 65;
  if (const char* failure = std::getenv("VELQUARIN_PROJECTOR_FAIL")) {
    const std::string text = std::string(failure) + "\n  \t\n";
    return writeAll(STDERR_FILENO, text) ? 3 : 65;
  }
  if (const char* linger = std::getenv("VELQUARIN_PROJECTOR_LINGER")) {
    std::this_thread::sleep_for(std::chrono::seconds(std::strtol(linger, nullptr, 10)));
  }
  return 0;
}
