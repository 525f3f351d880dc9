// The launcher is built against a new glibc and runs on every glibc from 2.31 on (Debian 11,
// Ubuntu 20.04). The link sends the few symbols whose default version is newer than 2.31 here
// (--wrap, see CMakeLists.txt), and each is answered with what 2.31 has: the same function under
// its first version, or the system call behind it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The first version of each architecture's glibc; later ones keep every function under it.
#if defined(__x86_64__)
#define VELQUARIN_GLIBC_FIRST "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define VELQUARIN_GLIBC_FIRST "GLIBC_2.17"
#else
#error "name this architecture's first glibc version"
#endif

#if !defined(SYS_newfstatat) || !defined(SYS_fstat)
#error "this architecture's stat family needs other system calls"
#endif

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" {

using ProgramMain = int (*)(int, char**, char**);
using Constructor = void (*)(int, char**, char**);

// The first versions, under names of their own.
int velquarin_first_libc_start_main(ProgramMain main, int argc, char** argv, Constructor init,
                                    void (*fini)(), void (*rtldFini)(), void* stackEnd);
void* velquarin_first_dlopen(const char* file, int mode);
void* velquarin_first_dlsym(void* handle, const char* name);
int velquarin_first_dlclose(void* handle);
char* velquarin_first_dlerror();
__asm__(".symver velquarin_first_libc_start_main, __libc_start_main@" VELQUARIN_GLIBC_FIRST);
__asm__(".symver velquarin_first_dlopen, dlopen@" VELQUARIN_GLIBC_FIRST);
__asm__(".symver velquarin_first_dlsym, dlsym@" VELQUARIN_GLIBC_FIRST);
__asm__(".symver velquarin_first_dlclose, dlclose@" VELQUARIN_GLIBC_FIRST);
__asm__(".symver velquarin_first_dlerror, dlerror@" VELQUARIN_GLIBC_FIRST);

// What the link puts into every executable: crti.o's _init and the constructor table.
void _init();
extern Constructor __init_array_start[] __attribute__((visibility("hidden")));
extern Constructor __init_array_end[] __attribute__((visibility("hidden")));

namespace {

// What glibc before 2.34 linked into each program as __libc_csu_init.
void runConstructors(int argc, char** argv, char** envp) {
  _init();
  for (Constructor* constructor = __init_array_start; constructor != __init_array_end;
       ++constructor) {
    (*constructor)(argc, argv, envp);
  }
}

}  // namespace

// The start-up code of glibc 2.34 and later passes no init function, since that libc finds the
// program's constructors itself; an older libc runs only what init runs. Given one, every libc
// runs it instead of looking, so the constructors run once on each.
int __wrap___libc_start_main(ProgramMain main, int argc, char** argv, Constructor init,
                             void (*fini)(), void (*rtldFini)(), void* stackEnd) {
  return velquarin_first_libc_start_main(
      main, argc, argv, init != nullptr ? init : &runConstructors, fini, rtldFini, stackEnd);
}

// Before 2.34 these live in libdl.so.2, which the launcher names for that reason.
void* __wrap_dlopen(const char* file, int mode) { return velquarin_first_dlopen(file, mode); }
void* __wrap_dlsym(void* handle, const char* name) { return velquarin_first_dlsym(handle, name); }
int __wrap_dlclose(void* handle) { return velquarin_first_dlclose(handle); }
char* __wrap_dlerror() { return velquarin_first_dlerror(); }

// Functions since 2.33; before, the headers turned them into calls of __xstat and its kin. The
// kernel's struct stat is glibc's on these architectures.
int __wrap_stat(const char* path, struct stat* status) {
  return static_cast<int>(::syscall(SYS_newfstatat, AT_FDCWD, path, status, 0));
}
int __wrap_lstat(const char* path, struct stat* status) {
  return static_cast<int>(::syscall(SYS_newfstatat, AT_FDCWD, path, status, AT_SYMLINK_NOFOLLOW));
}
int __wrap_fstatat(int folder, const char* path, struct stat* status, int flags) {
  return static_cast<int>(::syscall(SYS_newfstatat, folder, path, status, flags));
}
int __wrap_fstat(int descriptor, struct stat* status) {
  return static_cast<int>(::syscall(SYS_fstat, descriptor, status));
}

// Since 2.32 glibc says here whether the process has a single thread, and the C++ library then
// leaves out atomic operations. "Maybe more than one" is right on every glibc.
char __wrap___libc_single_threaded = 0;

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
