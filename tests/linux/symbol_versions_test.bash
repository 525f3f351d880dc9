#!/usr/bin/env bash
# symbol_versions_test.bash COMPILER [FILE...]: check-symbol-versions accepts the files given (the
# launcher and its module as built against Debian 11) and a library that needs only old versions,
# and refuses libraries that need a newer glibc or C++ library, naming the version and the symbols.
set -uo pipefail
compiler="$1"
shift
check="$(dirname "$0")/check-symbol-versions"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if (($# > 0)); then
  "$check" "$@" || fail "the built files are refused"
fi

# name|language|source|what the refusal must name ("" when accepted)
cases=(
  'old|c|#include <stdio.h>
int f(void) { return puts("x"); }|'
  'glibc-2.36|c|#include <stdlib.h>
unsigned f(void) { return arc4random(); }|needs GLIBC_2.36 from libc.so.6 (newest allowed: GLIBC_2.31): arc4random'
  'gcc-11|c++|#include <iostream>
char f() { char word[8]; std::cin >> word; return word[0]; }|needs GLIBCXX_3.4.29 from libstdc++.so.6 (newest allowed: GLIBCXX_3.4.28): _ZSt17__istream_extractRSiPcl'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r -d '' name language source expected <<<"$entry" || true
  expected="${expected%$'\n'}"
  printf '%s\n' "$source" >"$work/$name.src"
  "$compiler" -x "$language" -shared -fPIC -o "$work/$name.so" "$work/$name.src" ||
    { fail "$name: the fixture did not build"; continue; }
  output="$("$check" "$work/$name.so" 2>&1)"
  status=$?
  if [[ -z "$expected" ]]; then
    ((status == 0)) || fail "$name: refused: $output"
  elif ((status == 0)); then
    fail "$name: accepted"
  elif [[ "$output" != *"$expected"* ]]; then
    fail "$name: the refusal does not say [$expected]: $output"
  fi
done
"$check" "$0" >/dev/null 2>&1 && fail "a script was taken for an ELF file"

((failures == 0)) || exit 1
echo "all checks passed"
