/*
 * Finds which desktop entry is set for the launcher's link scheme and whether that entry starts
 * this very executable. It runs xdg-mime and takes its output as an entry name, reads the first
 * file of that name in the XDG data folders, takes the program out of its Exec line and compares
 * real paths. A step that yields nothing ends in an empty name or a false flag, not in an error.
 */
#include "platform/linux/link_handler.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/xdg_directories.hpp"
#include "platform/posix/posix_files.hpp"
#include "platform/text_lines.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX names it, no header must

namespace velquarin {

namespace {

constexpr std::string_view kScheme = "x-scheme-handler/velquarin-local";

// What the program wrote on its standard output within a few seconds.
std::string outputOf(std::vector<std::string> command) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions{};
  (void)::posix_spawn_file_actions_init(&actions);
  (void)::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  (void)::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  (void)::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp looks the program up in PATH and returns its error number; a program that cannot
  // be started leaves the output empty.
  const int error = ::posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
  (void)::posix_spawn_file_actions_destroy(&actions);
  (void)::close(ends[1]);
  std::string output;
  if (error == 0) {
    constexpr int kWaitMilliseconds = 5000;
    constexpr std::size_t kMostOutput = 4096;
    std::array<char, 1024> buffer{};
    pollfd ready{.fd = ends[0], .events = POLLIN, .revents = 0};
    // End of file arrives only because the parent closed its own write end above; otherwise poll
    // would wait its full 5 seconds after the program ended. The size is tested before each read,
    // so the output can pass 4096 by up to 1023 bytes.
    while (output.size() < kMostOutput && ::poll(&ready, 1, kWaitMilliseconds) > 0) {
      const ssize_t got = ::read(ends[0], buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      output.append(buffer.data(), static_cast<std::size_t>(got));
    }
    int status = 0;
    // A program still running, for example after a timeout or too much output, is killed so that
    // the blocking waitpid below cannot hang. If this call has already reaped it, the next one
    // merely fails.
    if (::waitpid(pid, &status, WNOHANG) == 0) (void)::kill(pid, SIGKILL);
    (void)::waitpid(pid, &status, 0);
  }
  (void)::close(ends[0]);
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

// The entry's file, where the XDG rules look for it: the data home first, then the data folders.
std::optional<std::string> entryText(const std::string& name) {
  std::vector<std::string> folders = {xdg::dataHome()};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string_view list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share";
  while (!list.empty()) {
    const std::size_t end = list.find(':');
    folders.emplace_back(list.substr(0, end));
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  for (const std::string& folder : folders) {
    // A relative folder would depend on where the launcher was started, so it is skipped.
    if (folder.empty() || folder.front() != '/') continue;
    constexpr std::size_t kMostEntry = 65536;
    std::string file = folder;
    file += "/applications/";
    file += name;
    if (std::optional<std::string> text = posix::readFileStart(file, kMostEntry)) return text;
  }
  return std::nullopt;
}

std::string realPath(const std::string& path) {
  // realpath allocates the buffer with malloc, so free must release it; a path that does not
  // resolve gives an empty string.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::string desktopEntryProgram(std::string_view entryText) {
  bool inEntry = false;
  for (std::string_view line : linesOf(entryText)) {
    if (line.starts_with('[')) {
      // Other groups, such as desktop actions, can have Exec lines of their own, which must not be
      // taken.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry || !line.starts_with("Exec=")) continue;
    line.remove_prefix(5);
    // The string's own escapes first (\s is a space), then the quoting's (\X is X).
    std::string value;
    // From "/opt/a\\"b" %u this pass makes "/opt/a\"b" %u, and the quoted pass below then gives
    // /opt/a"b.
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        const char next = line[++i];
        value += next == 's' ? ' ' : next == 't' ? '\t' : next;
        continue;
      }
      value += line[i];
    }
    // Unquoted, the program ends at the first space, or at the end of the text if there is none:
    // /opt/run %u gives /opt/run.
    if (!value.starts_with('"')) return value.substr(0, value.find(' '));
    std::string program;
    for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      program += value[i];
    }
    return program;
  }
  return {};
}

LinkHandlerFacts findLinkHandler(const std::string& thisExecutable) {
  LinkHandlerFacts facts;
  facts.desktopEntry = outputOf({"xdg-mime", "query", "default", std::string(kScheme)});
  // A slash could lead out of the applications folders once the name is joined to them, so such an
  // answer counts as none.
  if (facts.desktopEntry.empty() || facts.desktopEntry.find('/') != std::string::npos) {
    facts.desktopEntry.clear();
    return facts;
  }
  if (const std::optional<std::string> text = entryText(facts.desktopEntry)) {
    const std::string program = desktopEntryProgram(*text);
    const std::string resolved = program.empty() ? std::string() : realPath(program);
    // Either path may fail to resolve and come back empty; the test for empty keeps two failures
    // from counting as a match.
    facts.runsThisExecutable = !resolved.empty() && resolved == realPath(thisExecutable);
  }
  return facts;
}

}  // namespace velquarin
