#include "platform/linux/web_page.hpp"

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace velquarin {

namespace {

struct Opener {
  const char* program;
  std::vector<const char*> leadingArguments;
};

}  // namespace

bool openWebPageInBrowser(const std::string& url) {
  // An address starting with "-" would be read as an option; the build's are https addresses.
  if (url.empty() || url.front() == '-') return false;
  const std::array<Opener, 2> openers = {{
      {.program = "/usr/bin/gio", .leadingArguments = {"gio", "open"}},
      {.program = "/usr/bin/xdg-open", .leadingArguments = {"xdg-open"}},
  }};
  for (const Opener& opener : openers) {
    if (::access(opener.program, X_OK) != 0) continue;
    std::vector<char*> arguments;
    for (const char* argument : opener.leadingArguments) {
      arguments.push_back(const_cast<char*>(argument));  // posix_spawn's type; nothing writes
    }
    arguments.push_back(const_cast<char*>(url.c_str()));
    arguments.push_back(nullptr);
    pid_t pid = 0;
    // Not waited for: the box stays up meanwhile, and the launcher ends soon after anyway.
    if (::posix_spawn(&pid, opener.program, nullptr, nullptr, arguments.data(), environ) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace velquarin
