/*
 * Builds the null-terminated pointer array execv wants from the argument strings, then hands the
 * process over.
 */
#include "platform/posix/process_replacement.hpp"

#include <unistd.h>

#include <cerrno>

namespace velquarin::posix {

int replaceProcess(const std::string& program, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  (void)execv(program.c_str(), argv.data());
  // A successful execv never returns, so errno here holds its failure.
  return errno;
}

}  // namespace velquarin::posix
