// exec-open-tool PROJECTOR TARGET: turns itself into the open tool as the launcher runs it,
// `-n PROJECTOR --args TARGET`, and does nothing else. The time from starting this program to the
// tool's stamp is the floor that any way of starting the tool pays.
#include <stdio.h>
#include <unistd.h>

#ifndef VELQUARIN_OPEN_TOOL
#error "VELQUARIN_OPEN_TOOL must name the open tool"
#endif

int main(int argc, char** argv) {
  if (argc != 3) {
    (void)fputs("usage: exec-open-tool PROJECTOR TARGET\n", stderr);
    return 64;
  }
  char* arguments[] = {VELQUARIN_OPEN_TOOL, "-n", argv[1], "--args", argv[2], NULL};
  execv(VELQUARIN_OPEN_TOOL, arguments);
  perror("exec-open-tool: " VELQUARIN_OPEN_TOOL);
  return 127;
}
