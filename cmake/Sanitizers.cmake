# Sanitizer and fuzzer instrumentation for every target of the build (clang only).
#
# VELQUARIN_SANITIZERS takes the list -fsanitize= takes, e.g. "address,undefined". Any report
# ends the process (no recovery), so a test that trips a sanitizer fails instead of printing.
# VELQUARIN_BUILD_FUZZERS adds libFuzzer's coverage instrumentation to every target and builds
# the fuzz/ targets; it is meant to go together with the sanitizers.

set(VELQUARIN_SANITIZERS "" CACHE STRING
    "Sanitizers for every target, as for -fsanitize= (for example address,undefined); empty for none")
option(VELQUARIN_BUILD_FUZZERS "Build the libFuzzer targets (clang only)" OFF)

if(VELQUARIN_SANITIZERS OR VELQUARIN_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "Sanitizer and fuzzer builds need clang++, got ${CMAKE_CXX_COMPILER_ID}.")
  endif()
endif()

if(VELQUARIN_SANITIZERS)
  if(NOT VELQUARIN_SANITIZERS MATCHES "^[a-z,-]+$")
    message(FATAL_ERROR "VELQUARIN_SANITIZERS=\"${VELQUARIN_SANITIZERS}\" is not a -fsanitize= list.")
  endif()
  add_compile_options(
    "-fsanitize=${VELQUARIN_SANITIZERS}"
    -fno-sanitize-recover=all
    -fno-omit-frame-pointer
    -fno-optimize-sibling-calls)
  add_link_options("-fsanitize=${VELQUARIN_SANITIZERS}")
endif()

if(VELQUARIN_BUILD_FUZZERS)
  # Coverage feedback for the fuzzer in every library it reaches; the fuzzer executables add
  # -fsanitize=fuzzer themselves for libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
