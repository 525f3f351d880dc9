# Compiles the C++ product code for macOS at CMAKE_OSX_DEPLOYMENT_TARGET against libc++'s headers
# with Apple's availability markup switched on, so a library feature that the oldest supported
# macOS lacks (std::filesystem, std::to_chars, ...) stops the build here as it would in Xcode.
# Only compiled, into Mach-O objects that nothing links. glibc's headers stand in for the SDK's C
# headers; the Objective-C++ platform layer needs the SDK itself and is left to a Mac.
option(VELQUARIN_CHECK_MACOS_AVAILABILITY
       "Compile the C++ product code against libc++'s macOS availability markup (clang and libc++)" OFF)
if(NOT VELQUARIN_CHECK_MACOS_AVAILABILITY)
  return()
endif()
if(APPLE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VELQUARIN_CHECK_MACOS_AVAILABILITY needs clang on Linux; a Mac checks its own build.")
endif()

string(REGEX MATCH "^[0-9]+" _velquarin_clang_major "${CMAKE_CXX_COMPILER_VERSION}")
find_file(VELQUARIN_LIBCXX_CONFIG_SITE __config_site
          PATHS "/usr/lib/llvm-${_velquarin_clang_major}/include/c++/v1" /usr/include/c++/v1
          NO_DEFAULT_PATH REQUIRED)
get_filename_component(_velquarin_libcxx_dir "${VELQUARIN_LIBCXX_CONFIG_SITE}" DIRECTORY)

# A vendor build of libc++ switches the markup off in its __config_site; a copy without that line
# is found first.
set(_velquarin_shim_dir "${CMAKE_BINARY_DIR}/macos-availability")
file(READ "${VELQUARIN_LIBCXX_CONFIG_SITE}" _velquarin_config_site)
string(REGEX REPLACE "#define _LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS[^\n]*" ""
       _velquarin_config_site "${_velquarin_config_site}")
file(CONFIGURE OUTPUT "${_velquarin_shim_dir}/__config_site" CONTENT "${_velquarin_config_site}"
     @ONLY)

set(_velquarin_sources)
foreach(library IN ITEMS velquarin_validation velquarin_projector velquarin_app)
  get_target_property(_sources ${library} SOURCES)
  get_target_property(_source_dir ${library} SOURCE_DIR)
  foreach(source IN LISTS _sources)
    if(source MATCHES "\\.cpp$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${_source_dir}")
      list(APPEND _velquarin_sources "${source}")
    endif()
  endforeach()
endforeach()

# Joined forms, since CMake drops repeated options such as a second "-isystem".
set(_velquarin_macos_flags
  "--target=x86_64-apple-macos${CMAKE_OSX_DEPLOYMENT_TARGET}"
  -nostdinc++
  "-isystem${_velquarin_shim_dir}"
  "-isystem${_velquarin_libcxx_dir}"
  "-isystem/usr/include/${CMAKE_LIBRARY_ARCHITECTURE}"
  "-include${CMAKE_CURRENT_LIST_DIR}/macos-availability/prelude.h"
  -D_GNU_SOURCE)

add_library(velquarin_macos_availability OBJECT ${_velquarin_sources})
target_include_directories(velquarin_macos_availability PRIVATE
  "$<TARGET_PROPERTY:velquarin_validation,INCLUDE_DIRECTORIES>"
  "$<TARGET_PROPERTY:velquarin_projector,INCLUDE_DIRECTORIES>"
  "$<TARGET_PROPERTY:velquarin_app,INCLUDE_DIRECTORIES>")
target_compile_options(velquarin_macos_availability PRIVATE ${_velquarin_macos_flags})
velquarin_set_warnings(velquarin_macos_availability)

# A check that passes everything would look the same as a clean product, so a feature that macOS
# 10.13 lacks must still be refused: a different libc++ build could hide the markup another way.
if(VELQUARIN_BUILD_TESTS AND CMAKE_OSX_DEPLOYMENT_TARGET VERSION_LESS 10.15)
  add_test(NAME macos_availability.markup_refuses_newer_features
           COMMAND "${CMAKE_CXX_COMPILER}" -std=c++20 ${_velquarin_macos_flags} -fsyntax-only
                   "${CMAKE_CURRENT_LIST_DIR}/macos-availability/newer_than_floor.cpp")
  set_tests_properties(macos_availability.markup_refuses_newer_features PROPERTIES
    LABELS unit
    PASS_REGULAR_EXPRESSION "'to_chars<.*' is unavailable: introduced in macOS 10\\.15")
endif()

# The arm64 slice (macOS 11.0 on) takes the validator's NEON path, which no machine here runs, so
# its sources are at least compiled for it, with warnings as errors. Debian's arm64 glibc headers
# stand in for the SDK's C headers. Only a syntax check: clang 14 crashes generating arm64 Mach-O
# code from arm_neon.h.
if(VELQUARIN_BUILD_TESTS)
  find_path(VELQUARIN_ARM64_C_HEADERS sys/cdefs.h PATHS /usr/aarch64-linux-gnu/include
            NO_DEFAULT_PATH REQUIRED)
  get_target_property(_sources velquarin_validation SOURCES)
  get_target_property(_source_dir velquarin_validation SOURCE_DIR)
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  list(TRANSFORM _sources REPLACE "^([^/])" "${_source_dir}/\\1")
  add_test(NAME macos_availability.arm64_validation_compiles
           COMMAND "${CMAKE_CXX_COMPILER}" -std=c++20 --target=arm64-apple-macos11 -nostdinc++
                   "-isystem${_velquarin_shim_dir}" "-isystem${_velquarin_libcxx_dir}"
                   "-isystem${VELQUARIN_ARM64_C_HEADERS}"
                   "-include${CMAKE_CURRENT_LIST_DIR}/macos-availability/prelude.h" -D_GNU_SOURCE
                   "-I${PROJECT_SOURCE_DIR}/src" "-I${CMAKE_BINARY_DIR}/src/validation/generated"
                   "-I${CMAKE_BINARY_DIR}/src/validation/generated-velquarin_validation"
                   -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror
                   -fsyntax-only ${_sources})
  set_tests_properties(macos_availability.arm64_validation_compiles PROPERTIES LABELS unit)
endif()
