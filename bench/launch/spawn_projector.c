// spawn-projector PROJECTOR TARGET: starts the projector with the target as its one argument through
// posix_spawn, as the launcher does, waits for it, and does nothing else. The time from starting
// this program to the projector's stamp is the floor that any launcher pays.
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc != 3) {
    (void)fputs("usage: spawn-projector PROJECTOR TARGET\n", stderr);
    return 64;
  }
  char* arguments[] = {argv[1], argv[2], NULL};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[1], NULL, NULL, arguments, environ);
  if (error != 0) {
    (void)fprintf(stderr, "spawn-projector: %s: %s\n", argv[1], strerror(error));
    return 127;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return 70;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
