#pragma once

// How a started program finds itself: its session, its standard streams and the files it holds.
// Header only, for the programs that stand in for a projector in the tests.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace velquarin::testing {

struct ProcessFacts {
  bool sessionLeader = false;  // a session of its own, so no controlling terminal of its starter
  bool groupLeader = false;
  std::array<std::string, 3> streams;  // what fds 0, 1 and 2 lead to
  std::vector<int> openFiles;          // every open descriptor, in order
  // The masks of /proc/self/status (bit N-1 for signal N), as 16 hexadecimal digits.
  std::string ignoredSignals;
  std::string blockedSignals;
};

inline std::string descriptorTarget(int fd) {
  std::array<char, PATH_MAX> target{};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), target.data(), target.size() - 1);
  return length < 0 ? std::string("closed") : std::string(target.data(), std::size_t(length));
}

inline ProcessFacts currentProcessFacts() {
  ProcessFacts facts;
  facts.sessionLeader = getsid(0) == getpid();
  facts.groupLeader = getpgrp() == getpid();
  for (int fd = 0; fd < 3; ++fd) facts.streams[std::size_t(fd)] = descriptorTarget(fd);
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const int fd = static_cast<int>(std::strtol(entry->d_name, nullptr, 10));
      if (fd != dirfd(dir)) facts.openFiles.push_back(fd);
    }
    closedir(dir);
  }
  std::sort(facts.openFiles.begin(), facts.openFiles.end());
  // glibc keeps signals 32 and 33 for itself and refuses to change them, so whatever state they
  // came with says nothing about the program that started this one; they are left out.
  constexpr unsigned long long kLibcSignals = 3ULL << 31U;
  const auto mask = [](const std::string& line) {
    const unsigned long long bits =
        std::stoull(line.substr(line.find_last_of(" \t") + 1), nullptr, 16);
    std::array<char, 17> hex{};
    (void)std::snprintf(hex.data(), hex.size(), "%016llx", bits & ~kLibcSignals);
    return std::string(hex.data());
  };
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigIgn:")) facts.ignoredSignals = mask(line);
    if (line.starts_with("SigBlk:")) facts.blockedSignals = mask(line);
  }
  return facts;
}

inline std::string joined(const std::vector<int>& numbers) {
  std::string text;
  for (const int number : numbers) text += (text.empty() ? "" : " ") + std::to_string(number);
  return text;
}

}  // namespace velquarin::testing
