#!/usr/bin/env bash
# The shipping Windows build made twice from one source tree, into folders of different paths
# and at different times, must give the same bytes for the launcher and the installer:
#   reproducible_build_test.bash SOURCE_DIR WORK_DIR
# Only those two targets are built, with the windows preset's settings.
set -euo pipefail
source_dir="$(cd "${1:?usage: reproducible_build_test.bash SOURCE_DIR WORK_DIR}" && pwd)"
work="${2:?usage: reproducible_build_test.bash SOURCE_DIR WORK_DIR}"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
builds=("$work/a" "$work/outra pasta/b")
for build in "${builds[@]}"; do
  mkdir -p "$(dirname "$build")"
  cmake -S "$source_dir" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVELQUARIN_BUILD_TESTS=OFF -DVELQUARIN_WARNINGS_AS_ERRORS=ON \
    >"$build.log" 2>&1 || { cat "$build.log" >&2; fail "configuring $build"; }
  cmake --build "$build" --target velquarin-launcher-windows velquarin_windows_installer \
    >>"$build.log" 2>&1 || { cat "$build.log" >&2; fail "building $build"; }
done

version="$(sed -n 's/^project(VelquarinLauncher VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")"
for file in VelquarinLauncher.exe "VelquarinLauncher-$version-setup.exe"; do
  first="${builds[0]}/packaging/windows/$file" second="${builds[1]}/packaging/windows/$file"
  [[ -f "$first" && -f "$second" ]] || fail "$file was not built"
  cmp "$first" "$second" || fail "two builds of $file differ"
  echo "$file: $(sha256sum <"$first" | cut -d' ' -f1), both times"
done
rm -rf "$work"
echo "PASS: reproducible"
