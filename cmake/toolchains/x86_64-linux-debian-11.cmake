# Builds the Linux launcher as it ships (the linux-release preset) with this machine's clang
# against a Debian 11 (bullseye) root: glibc 2.31, GCC 10's C++ library and GTK 3.24.24, the
# oldest the launcher runs on. Every header and library comes from the root, so the binaries can
# call nothing those releases lack. tests/linux/make-debian-11-root makes the root (scripts/package-linux
# runs it); VELQUARIN_SYSROOT names another.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

if(NOT VELQUARIN_SYSROOT)
  get_filename_component(VELQUARIN_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../../build/debian-11/root"
                         ABSOLUTE)
endif()
set(VELQUARIN_SYSROOT "${VELQUARIN_SYSROOT}" CACHE PATH "The Debian 11 root the release is built against")
# CMake's trial builds read this file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELQUARIN_SYSROOT)
if(NOT EXISTS "${VELQUARIN_SYSROOT}/usr/include/x86_64-linux-gnu/gnu/libc-version.h")
  message(FATAL_ERROR "No Debian 11 root with the C library's headers at ${VELQUARIN_SYSROOT}: "
                      "tests/linux/make-debian-11-root build/debian-11 makes it")
endif()
set(CMAKE_SYSROOT "${VELQUARIN_SYSROOT}")

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET x86_64-linux-gnu)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# This machine's pkg-config, reading the root's .pc files only, with the root in front of their
# paths.
set(ENV{PKG_CONFIG_LIBDIR}
    "${CMAKE_SYSROOT}/usr/lib/x86_64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_PATH} "")
