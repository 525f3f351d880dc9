# Builds the link check for the site's "Jogar" button as WebAssembly, with Debian's clang, wasi-libc
# (libc headers and libraries under /usr/include/wasm32-wasi and /usr/lib/wasm32-wasi, where clang
# looks by itself), libc++ and the compiler runtime for wasm32. The module imports nothing: no
# exceptions, and nothing of the validator asks the system for anything.
# CMake 3.25 knows no WASI platform; Generic with the processor named is enough for one module.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
