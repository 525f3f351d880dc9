#!/usr/bin/env bash
# gtk_symbols_test.bash ROOT [FILE...]: check-gtk-symbols accepts the files given (the launcher
# and its module as built against ROOT, a Debian 11 root) and a library calling only what GLib
# 2.66 has, and refuses, by name, a library calling what only a later GLib defines, one needing a
# library the root lacks, and a file that is no ELF file. The fixtures are built here against this
# machine's GLib, as the module once was against a newer GTK than it runs on.
set -uo pipefail
(($# >= 1)) || {
  echo "usage: gtk_symbols_test.bash ROOT [FILE...]" >&2
  exit 2
}
root="$1"
shift
check="$(dirname "$0")/check-gtk-symbols"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if (($# > 0)); then
  "$check" "$root" "$@" || fail "the built files are refused"
fi

read -ra glib < <(pkg-config --cflags --libs glib-2.0) || {
  echo "FAIL: no GLib development files here (scripts/install-deps installs them)" >&2
  exit 1
}
# A library of its own, which no root has.
printf 'int velquarin_fixture_only(void) { return 1; }\n' >"$work/own.c"
cc -shared -fPIC -o "$work/libvelquarin-fixture.so" "$work/own.c" || fail "the own library did not build"

# name|source|extra link arguments|what the refusal must name ("" when accepted)
cases=(
  'glib-2.66|#include <glib.h>
char *f(void) { return g_strdup("x"); }||'
  'glib-2.68|#include <glib.h>
GStrvBuilder *f(void) { return g_strv_builder_new(); }||do not define: g_strv_builder_new'
  'own-library|int velquarin_fixture_only(void);
int f(void) { return velquarin_fixture_only(); }|-L'"$work"' -lvelquarin-fixture|needs libvelquarin-fixture.so, which'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r -d '' name source extra expected <<<"$entry" || true
  expected="${expected%$'\n'}"
  printf '%s\n' "$source" >"$work/$name.c"
  read -ra extra_arguments <<<"$extra"
  cc -shared -fPIC -Wl,--no-undefined -Wl,--as-needed -o "$work/$name.so" "$work/$name.c" \
    "${glib[@]}" "${extra_arguments[@]}" || {
    fail "$name: the fixture did not build"
    continue
  }
  output="$("$check" "$root" "$work/$name.so" 2>&1)"
  status=$?
  if [[ -z "$expected" ]]; then
    ((status == 0)) || fail "$name: refused: $output"
  elif ((status == 0)); then
    fail "$name: accepted"
  elif [[ "$output" != *"$expected"* ]]; then
    fail "$name: the refusal does not say [$expected]: $output"
  fi
done
"$check" "$root" "$0" >/dev/null 2>&1 && fail "a script was taken for an ELF file"

((failures == 0)) || exit 1
echo "all checks passed"
