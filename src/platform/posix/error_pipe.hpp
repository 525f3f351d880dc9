#pragma once

#include <string>

// The pipe a started program's standard error goes to, and what the launcher keeps of it.
namespace velquarin::posix {

// The read end of a child's standard error, non-blocking, and the last bytes read from it.
class ErrorTail {
 public:
  explicit ErrorTail(int readEnd) : readEnd_(readEnd) {}

  // Takes what the pipe holds now. Bounded, so that a flood cannot keep the wait from its limit.
  void drain();
  // At most kProcessErrorTailBytes: the end of all that was read.
  std::string take();

 private:
  void keepTail();

  int readEnd_;
  std::string text_;
};

// A pipe whose ends are not inherited by anything but the child that is handed one, read without
// blocking.
bool makeErrorPipe(int (&ends)[2]);

}  // namespace velquarin::posix
