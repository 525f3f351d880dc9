#pragma once

#include <string>

namespace velquarin {

// One picker or box at a time among the launchers of a user: the first to show one holds an
// exclusive lock on a file until it ends; another finds it held and shows nothing.
class InteractionLock {
 public:
  explicit InteractionLock(std::string path);
  ~InteractionLock();
  InteractionLock(const InteractionLock&) = delete;
  InteractionLock& operator=(const InteractionLock&) = delete;

  // True once this launcher holds the lock, for the rest of its run; false while another holds
  // it. Where no lock file can be made, nothing can be held and nothing is held back.
  bool claim();

 private:
  std::string path_;
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace velquarin
