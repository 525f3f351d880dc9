#!/usr/bin/env bash
# The steps of CI's Windows jobs (.github/workflows/ci.yml). What ships is made on Debian, by the
# MinGW-w64 i686 toolchain and scripts/package-windows that the tests under Wine use; Windows
# itself then tests those very files, and builds the code a second time with MSVC.
#   ci-windows-smoke.bash imports PROGRAM...  what each program imports: no MinGW or Visual C++
#                                             runtime DLL (objdump on Linux, dumpbin on Windows)
#   ci-windows-smoke.bash msvc                build with MSVC (Visual Studio 2022) for Win32 (x86)
#                                             with the static runtime, run the unit tests, check
#                                             the imports (Git Bash on Windows)
#   ci-windows-smoke.bash smoke DIR           the release job's installer and launcher, as
#                                             downloaded into DIR: install silently, check that the
#                                             launcher installed is that launcher, open one link
#                                             through start, check what the projector (MSVC's test
#                                             projector) got, uninstall silently, check what is left
# GoogleTest comes from vcpkg (MSVC), on the hosted runner.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Git Bash would turn switches such as /S into paths.
export MSYS_NO_PATHCONV=1

readonly DOMAIN=sorvanta.com.br
readonly LINK="velquarin-local://launch?target=https%3A%2F%2F$DOMAIN%2Fspacemap%2Fpreloader.swf"
readonly TARGET="https://$DOMAIN/spacemap/preloader.swf"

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

# The DLLs a program imports, one a line.
imports_of() { # PROGRAM
  if command -v i686-w64-mingw32-objdump >/dev/null; then
    i686-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'
    return
  fi
  local vswhere="/c/Program Files (x86)/Microsoft Visual Studio/Installer/vswhere.exe" dumpbin
  dumpbin="$("$vswhere" -latest -products '*' -find 'VC/Tools/MSVC/**/bin/Hostx64/x86/dumpbin.exe' |
    tr -d '\r' | head -n1)"
  [[ -n "$dumpbin" ]] || fail "no dumpbin.exe in Visual Studio"
  "$(cygpath -u "$dumpbin")" /nologo /dependents "$1" | tr -d '\r' |
    sed -n 's/^    \([A-Za-z0-9_.-]*\.[dD][lL][lL]\)$/\1/p'
}

# DLLs that a PC without MinGW or the Visual C++ Redistributable does not have.
check_imports() { # PROGRAM...
  local program imports
  for program in "$@"; do
    imports="$(imports_of "$program")"
    [[ -n "$imports" ]] || fail "no imports read from $program"
    echo "$program imports: $(tr '\n' ' ' <<<"$imports")"
    ! grep -qiE '^(libgcc|libstdc|libwinpthread|vcruntime|msvcp|ucrtbased)' <<<"$imports" ||
      fail "$program needs a runtime DLL that Windows does not ship"
  done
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
  ctest --test-dir build/msvc -C Release -LE 'e2e|release' --output-on-failure --no-tests=error
  check_imports build/msvc/packaging/windows/VelquarinLauncher.exe \
    build/msvc/tests/windows/Release/test_projector.exe
}

smoke() { # DIR
  local artifact="$1" installer launcher
  installer="$(find "$artifact" -name 'VelquarinLauncher-*-setup.exe' | head -n1)"
  launcher="$(find "$artifact" -name VelquarinLauncher.exe | head -n1)"
  [[ -f "$installer" && -f "$launcher" ]] || fail "no installer and launcher in $artifact"
  local projector=build/msvc/tests/windows/Release/test_projector.exe
  [[ -f "$projector" ]] || fail "no $projector: the msvc step builds it"

  local local_app_data
  local_app_data="$(cygpath -u "$LOCALAPPDATA")"
  local root="$local_app_data/Programs/Velquarin"
  "$installer" /S
  [[ -f "$root/Launcher/VelquarinLauncher.exe" ]] || fail "nothing installed in $root"
  cmp "$launcher" "$root/Launcher/VelquarinLauncher.exe" ||
    fail "the launcher installed is not the release's launcher"
  reg query 'HKCU\Software\Classes\velquarin-local\shell\open\command' /ve

  cp "$projector" "$root/player/flashplayer.exe"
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
  echo "PASS: the release installed, a link through start, uninstalled"
}

case "${1:-}" in
  imports) shift && check_imports "$@" ;;
  msvc) build_msvc ;;
  smoke) smoke "${2:?usage: ci-windows-smoke.bash smoke DIR}" ;;
  *) echo "usage: ci-windows-smoke.bash imports PROGRAM...|msvc|smoke DIR" >&2 && exit 64 ;;
esac
