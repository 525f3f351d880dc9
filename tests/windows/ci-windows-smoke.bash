#!/usr/bin/env bash
# The steps of CI's windows-latest job (.github/workflows/ci.yml), in Git Bash on a real Windows:
#   ci-windows-smoke.bash mingw      build with MSYS2's MinGW-w64 GCC for i686, linked statically
#                                    as it ships, run the unit tests, check what the programs import
#   ci-windows-smoke.bash msvc       build with MSVC (Visual Studio 2022) for Win32 (x86) with the
#                                    static runtime, run the unit tests, check the imports
#   ci-windows-smoke.bash installer  build/package/VelquarinLauncher-<version>-setup.exe with NSIS
#                                    3.09 or later from the MinGW launcher
#   ci-windows-smoke.bash smoke      install it silently, open one link through start, check what
#                                    the projector got, uninstall silently, check what is left
# GoogleTest comes from pacman (MinGW) and vcpkg (MSVC), both on the hosted runner.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Git Bash would turn switches such as /S into paths.
export MSYS_NO_PATHCONV=1

readonly DOMAIN=sorvanta.com.br
readonly LINK="velquarin-local://launch?target=https%3A%2F%2F$DOMAIN%2Fspacemap%2Fpreloader.swf"
readonly TARGET="https://$DOMAIN/spacemap/preloader.swf"
# MSYS2's, which reads the PE32 programs of both compilers.
readonly OBJDUMP=/c/msys64/mingw32/bin/objdump.exe

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Waits up to SECONDS for COMMAND to succeed.
wait_until() {
  local seconds="$1"
  shift
  local i
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# DLLs that a PC without MinGW or the Visual C++ Redistributable does not have.
check_imports() { # PROGRAM...
  local program imports
  for program in "$@"; do
    imports="$("$OBJDUMP" -p "$program" | sed -n 's/^\s*DLL Name: //p')"
    echo "$program imports: $(tr '\n' ' ' <<<"$imports")"
    ! grep -qiE '^(libgcc|libstdc|libwinpthread|vcruntime|msvcp|ucrtbased)' <<<"$imports" ||
      fail "$program needs a runtime DLL that Windows does not ship"
  done
}

mingw() { MSYSTEM=MINGW32 CHERE_INVOKING=1 /c/msys64/usr/bin/bash.exe -lc "$1"; }

build_mingw() {
  mingw 'pacman -S --noconfirm --needed mingw-w64-i686-gcc mingw-w64-i686-cmake mingw-w64-i686-ninja mingw-w64-i686-gtest'
  # Everything static, as the windows preset links it: the .exe needs no MinGW DLL.
  mingw 'cmake -S . -B build/mingw -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUARIN_BUILD_TESTS=ON \
       -DVELQUARIN_WARNINGS_AS_ERRORS=ON -DCMAKE_EXE_LINKER_FLAGS=-static &&
     cmake --build build/mingw && ctest --test-dir build/mingw -LE e2e --output-on-failure --no-tests=error'
  check_imports build/mingw/packaging/windows/VelquarinLauncher.exe \
    build/mingw/tests/windows/test_projector.exe
}

build_msvc() {
  # Static libraries on the static runtime, as the project's programs are built here.
  "$VCPKG_INSTALLATION_ROOT/vcpkg" install gtest:x86-windows-static
  # Warnings are not errors here until MSVC has been seen to build the code clean.
  cmake -S . -B build/msvc -G "Visual Studio 17 2022" -A Win32 \
    -DCMAKE_TOOLCHAIN_FILE="$VCPKG_INSTALLATION_ROOT/scripts/buildsystems/vcpkg.cmake" \
    -DVCPKG_TARGET_TRIPLET=x86-windows-static \
    '-DCMAKE_MSVC_RUNTIME_LIBRARY=MultiThreaded$<$<CONFIG:Debug>:Debug>' \
    -DVELQUARIN_BUILD_TESTS=ON -DVELQUARIN_WARNINGS_AS_ERRORS=OFF
  cmake --build build/msvc --config Release --parallel
  ctest --test-dir build/msvc -C Release -LE e2e --output-on-failure --no-tests=error
  check_imports build/msvc/packaging/windows/VelquarinLauncher.exe
}

project_version() { sed -n 's/^project(VelquarinLauncher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt; }
installer_path() { echo "build/package/VelquarinLauncher-$(project_version)-setup.exe"; }

build_installer() {
  # 3.09 mends a flaw of the uninstaller's temporary folder (CVE-2023-37378).
  local version
  version="$(makensis -VERSION 2>/dev/null | sed 's/^v//' || true)"
  if [[ -z "$version" ]] || ! printf '3.09\n%s\n' "$version" | sort -V -C; then
    choco install nsis --no-progress -y
    export PATH="$PATH:/c/Program Files (x86)/NSIS"
    version="$(makensis -VERSION | sed 's/^v//')"
    printf '3.09\n%s\n' "$version" | sort -V -C || fail "NSIS $version is older than 3.09"
  fi
  echo "NSIS $version"
  packaging/windows/make-installer --version "$(project_version)" \
    --launcher build/mingw/packaging/windows/VelquarinLauncher.exe --output "$(installer_path)"
}

smoke() {
  local local_app_data
  local_app_data="$(cygpath -u "$LOCALAPPDATA")"
  local root="$local_app_data/Programs/Velquarin"
  "$(installer_path)" /S
  [[ -f "$root/Launcher/VelquarinLauncher.exe" ]] || fail "nothing installed in $root"
  reg query 'HKCU\Software\Classes\velquarin-local\shell\open\command' /ve

  cp build/mingw/tests/windows/test_projector.exe "$root/player/flashplayer.exe"
  cmd /c start "" "$LINK"
  wait_until 60 test -s "$root/player/flashplayer.exe.record" || fail "the link started no projector"
  sleep 1
  local fields
  fields="$(tr '\0' '|' <"$root/player/flashplayer.exe.record")"
  [[ "$fields" == "args 1|$TARGET|cwd "*"|end|" ]] || fail "the projector got: $fields"
  # Until the projector (3 s) and the launcher have ended.
  sleep 5

  "$root/Launcher/Desinstalar.exe" /S
  wait_until 60 test ! -e "$root/Launcher" || fail "the uninstaller left $root/Launcher"
  [[ -f "$root/player/flashplayer.exe" ]] || fail "the uninstaller removed the user's projector"
  local key
  for key in 'Software\Classes\velquarin-local' \
    'Software\Microsoft\Windows\CurrentVersion\Uninstall\VelquarinLauncher'; do
    ! reg query "HKCU\\$key" >/dev/null 2>&1 || fail "HKCU\\$key is still there"
  done
  echo "PASS: installed, a link through start, uninstalled"
}

case "${1:-}" in
  msvc) build_msvc ;;
  mingw) build_mingw ;;
  installer) build_installer ;;
  smoke) smoke ;;
  *) echo "usage: ci-windows-smoke.bash msvc|mingw|installer|smoke" >&2 && exit 64 ;;
esac
