# Builds the validator and its tests for 32-bit x86 Linux with clang and Debian's 32-bit multilib
# libraries (libc6-dev-i386, lib32stdc++-12-dev), to run them here (the i686 preset). The baseline
# is i686, which has no SSE2, as on the oldest 32-bit Windows machines: every vector path is then
# chosen at run time, SSE2 too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
# The kernel's asm/ headers come with the 64-bit ones only: gcc-multilib, which links them for
# 32-bit builds, cannot be installed beside the arm64 cross-compiler. They serve both widths, and
# are searched last, after the 32-bit C library's own headers.
set(_velquarin_i686_flags "-m32 -march=i686 -idirafter /usr/include/x86_64-linux-gnu")
set(CMAKE_C_FLAGS_INIT "${_velquarin_i686_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_velquarin_i686_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
