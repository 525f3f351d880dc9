#include "platform/linux/process_start.hpp"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/linux/start_log.hpp"
#include "platform/linux/startup_token.hpp"

namespace velquarin {

namespace {

// posix_spawn's two settings objects, destroyed whatever happens.
class SpawnSettings {
 public:
  SpawnSettings() {
    (void)::posix_spawn_file_actions_init(&actions_);
    (void)::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSettings() {
    (void)::posix_spawn_file_actions_destroy(&actions_);
    (void)::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

// Every descriptor from 3 up is closed in the child, those the launcher itself was handed
// included: a desktop's handler may leave some open without close-on-exec. glibc 2.34 and later
// do it in one action; the launcher also runs on older ones, so the action is looked up.
int closeTheRest(posix_spawn_file_actions_t* actions) {
  using CloseFrom = int (*)(posix_spawn_file_actions_t*, int);
  // POSIX guarantees that a function's address survives this conversion.
  const auto closeFrom = reinterpret_cast<CloseFrom>(
      ::dlsym(RTLD_DEFAULT, "posix_spawn_file_actions_addclosefrom_np"));
  if (closeFrom != nullptr) return closeFrom(actions, 3);
  DIR* open = ::opendir("/proc/self/fd");
  if (open == nullptr) return errno;
  int error = 0;
  while (const dirent* entry = ::readdir(open)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // The entries "." and ".." fail the number check, as strtol stops before their end. The
    // listing's own descriptor is left out because it is closed again before the spawn. After a
    // failed add the loop only reads on, so the first error is the one returned.
    if (*end == '\0' && fd >= 3 && fd <= INT_MAX && fd != ::dirfd(open) && error == 0) {
      error = ::posix_spawn_file_actions_addclose(actions, static_cast<int>(fd));
    }
  }
  (void)::closedir(open);
  return error;
}

int prepare(SpawnSettings& settings, int logDescriptor, const std::string& folder) {
  posix_spawn_file_actions_t* actions = settings.actions();
  // Its own folder, not wherever the launcher was started (Downloads, say), is where it looks
  // for what it loads by a relative name.
  int error = folder.empty() ? 0 : ::posix_spawn_file_actions_addchdir_np(actions, folder.c_str());
  // The log first: should it have been given descriptor 0, opening /dev/null there would hide it.
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(actions, logDescriptor, STDOUT_FILENO);
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(actions, logDescriptor, STDERR_FILENO);
  if (error == 0) {
    error = ::posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (error == 0) error = closeTheRest(actions);

  posix_spawnattr_t* attributes = settings.attributes();
  sigset_t none;
  sigset_t all;
  (void)::sigemptyset(&none);
  (void)::sigfillset(&all);
  if (error == 0) error = ::posix_spawnattr_setsigmask(attributes, &none);
  if (error == 0) error = ::posix_spawnattr_setsigdefault(attributes, &all);
  if (error == 0) {
    error = ::posix_spawnattr_setflags(
        attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  return error;
}

ProcessRun ended(int status) {
  ProcessRun run;
  // waitpid is called without WUNTRACED, so a status here is always that of an ended child. One
  // killed by SIGKILL gives signalled with 9, one that returns 3 gives exited with 3.
  if (WIFSIGNALED(status)) {
    run.end = ProcessRun::End::signalled;
    run.status = static_cast<std::uint32_t>(WTERMSIG(status));
  } else {
    run.end = ProcessRun::End::exited;
    run.status = static_cast<std::uint32_t>(WEXITSTATUS(status));
  }
  return run;
}

// Reaps the child if it ends before the deadline. A pidfd wakes the wait the moment it ends;
// kernels before 5.3 have none, and are polled.
std::optional<int> waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::optional<int> result;
  for (;;) {
    int status = 0;
    // Asked before the deadline is checked, so a child that has already ended is still reaped when
    // the limit is zero or was used up.
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid) {
      result = status;
      break;
    }
    if (reaped < 0 && errno != EINTR) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than a whole millisecond left is cut to 0 and ends the watch. Leaving here also keeps a
    // negative timeout from poll, which would take it as a wait without end.
    if (left.count() <= 0) break;
    if (pidfd >= 0) {
      pollfd ready{.fd = pidfd, .events = POLLIN, .revents = 0};
      (void)::poll(&ready, 1, static_cast<int>(left.count()));
    } else {
      // With 4 ms left this sleeps 4 ms, not 10, so the last sleep does not aim past the deadline.
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
  if (pidfd >= 0) (void)::close(pidfd);
  return result;
}

}  // namespace

ProcessRun::StartProblem startProblemOf(int error, const std::string& program) {
  using Problem = ProcessRun::StartProblem;
  switch (error) {
    case ENOENT: {
      // The program is there, so what is missing is the loader or interpreter it names.
      struct stat status {};
      // ENOENT alone does not tell which file is absent: a script whose "#!" interpreter is gone
      // fails with it too.
      return ::stat(program.c_str(), &status) == 0 ? Problem::interpreterMissing
                                                   : Problem::programMissing;
    }
    case ENOEXEC:
      return Problem::notAProgram;
    case EACCES:
    case EPERM:
      return Problem::accessDenied;
    case ELIBBAD:
      return Problem::badLibrary;
    case ETXTBSY:
      return Problem::fileBusy;
    case ENOMEM:
      return Problem::outOfMemory;
    default:
      return Problem::unknown;
  }
}

ProcessRun startAndWatchProcess(const std::string& program,
                                const std::vector<std::string>& arguments,
                                std::chrono::milliseconds limit, const std::string& logPath,
                                const std::string& logForUser) {
  return startAndWatchProcess(program, arguments, limit, logPath, logForUser, currentEnvironment(),
                              {});
}

ProcessRun startAndWatchProcess(const std::string& program,
                                const std::vector<std::string>& arguments,
                                std::chrono::milliseconds limit, const std::string& logPath,
                                const std::string& logForUser,
                                const std::vector<std::string>& environment,
                                const std::function<void(pid_t)>& started) {
  std::vector<std::string> texts;
  texts.reserve(arguments.size() + 1);
  texts.push_back(program);
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(texts.size() + 1);
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = environment;
  std::vector<char*> envp;
  envp.reserve(variables.size() + 1);
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const StartLog log(logPath);
  SpawnSettings settings;
  pid_t pid = 0;
  const std::size_t separator = program.rfind('/');
  const std::string folder = separator == std::string::npos
                                 ? std::string()
                                 : program.substr(0, std::max<std::size_t>(separator, 1));
  int error = log.descriptor() < 0 ? errno : prepare(settings, log.descriptor(), folder);
  if (error == 0) {
    error = ::posix_spawn(&pid, program.c_str(), settings.actions(), settings.attributes(),
                          argv.data(), envp.data());
  }
  if (error != 0) {
    ProcessRun run;
    run.end = ProcessRun::End::launchFailed;
    run.launchError = program + ": " + std::strerror(error);
    run.startProblem = startProblemOf(error, program);
    return run;
  }

  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (started) started(pid);
  const std::optional<int> status = waitUntil(pid, deadline);
  if (!status) {
    ProcessRun run;
    run.end = ProcessRun::End::stillRunning;
    return run;
  }
  ProcessRun run = ended(*status);
  run.standardError = log.tail(kProcessErrorTailBytes);
  if (log.isKept()) run.outputLog = logForUser;
  return run;
}

}  // namespace velquarin
