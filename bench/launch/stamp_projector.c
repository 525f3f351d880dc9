// Stands in for the projector in the launch benchmark. Notes the moment it starts on CLOCK_MONOTONIC,
// the clock Python's time.monotonic_ns() reads on Linux, and appends one record to the file named
// by VELQUARIN_BENCH_STAMP: the nanoseconds, the argument count, then every argument, each ended
// by a NUL byte, so that arguments holding spaces or newlines read back exactly.
#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  // Before anything else, so the stamp marks the start and not the bookkeeping below.
  struct timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    perror("stamp-projector: clock_gettime");
    return 70;
  }
  const char* stamp_path = getenv("VELQUARIN_BENCH_STAMP");
  if (stamp_path == NULL || stamp_path[0] == '\0') {
    (void)fputs("stamp-projector: VELQUARIN_BENCH_STAMP is not set; refusing to write anywhere\n",
                stderr);
    return 64;
  }

  char head[64];
  const int head_length =
      snprintf(head, sizeof head, "%" PRIu64 "%c%d%c",
               (uint64_t)now.tv_sec * 1000000000U + (uint64_t)now.tv_nsec, '\0', argc - 1, '\0');
  if (head_length < 0 || (size_t)head_length >= sizeof head) return 70;
  size_t length = (size_t)head_length;
  for (int i = 1; i < argc; ++i) length += strlen(argv[i]) + 1;
  char* record = malloc(length);
  if (record == NULL) return 71;
  memcpy(record, head, (size_t)head_length);
  size_t at = (size_t)head_length;
  for (int i = 1; i < argc; ++i) {
    const size_t size = strlen(argv[i]) + 1;
    memcpy(record + at, argv[i], size);
    at += size;
  }

  // One write on an O_APPEND file, so two starts cannot interleave their records.
  const int fd = open(stamp_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    (void)fprintf(stderr, "stamp-projector: %s: %s\n", stamp_path, strerror(errno));
    return 74;
  }
  const ssize_t written = write(fd, record, length);
  if (written < 0 || (size_t)written != length || close(fd) != 0) {
    (void)fprintf(stderr, "stamp-projector: cannot write %s\n", stamp_path);
    return 74;
  }
  free(record);
  return 0;
}
