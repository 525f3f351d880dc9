# Cross-builds the Windows launcher and its tests on Linux with Debian's MinGW-w64 for 32-bit x86
# (the -posix flavour, whose libstdc++ has std::thread): one i686 build runs on 32-bit and 64-bit
# Windows, and on Windows on ARM through its x86 emulation. Everything is linked statically, so
# the programs need no MinGW DLL beside them: an installed launcher is one .exe.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(_velquarin_mingw i686-w64-mingw32)
set(CMAKE_C_COMPILER ${_velquarin_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_velquarin_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_velquarin_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_velquarin_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
