#!/usr/bin/env bash
# debian_11_root_test.bash: make-debian-11-root takes its mirror from the machine's apt sources
# (a one-line sources.list and deb822 .sources files, as apt-config names them; here fixtures
# named through APT_CONFIG): the first deb entry of a Debian release, not a disabled stanza, the
# security archive or another vendor's; and a mirror out of reach is status 77, skipped, except
# in CI (CI=true), where it fails. The fixtures' mirrors are closed ports of this machine, so
# nothing is fetched.
set -uo pipefail
make_root="$(dirname "$0")/make-debian-11-root"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
if ((EUID != 0)) || ! unshare --mount --propagation private true 2>/dev/null; then
  echo "SKIP: make-debian-11-root needs root and a mount namespace before it reads a mirror" >&2
  exit 77
fi

mkdir -p "$work/parts"
cat >"$work/sources.list" <<'LIST'
# deb http://127.0.0.1:1/commented bookworm main
deb [signed-by=/usr/share/keyrings/other.gpg] http://127.0.0.1:2/vendor nodistro main
deb http://127.0.0.1:3/debian-security bookworm-security main
LIST
cat >"$work/parts/debian.sources" <<'SOURCES'
Types: deb
URIs: http://127.0.0.1:4/disabled
Suites: bookworm
Enabled: no

Types: deb-src deb
# a comment inside the stanza
URIs: http://127.0.0.1:9/debian
Suites: bookworm bookworm-updates
Components: main
SOURCES
printf 'Dir::Etc::SourceList "%s";\nDir::Etc::SourceParts "%s";\n' \
  "$work/sources.list" "$work/parts/" >"$work/apt.conf"

for ci in "" true; do
  output="$(APT_CONFIG="$work/apt.conf" CI="$ci" VELQUARIN_DEBIAN_MIRROR="" "$make_root" "$work/root" 2>&1)"
  status=$?
  expected=77
  [[ "$ci" == true ]] && expected=1
  ((status == expected)) || fail "CI=[$ci]: status $status, not $expected: $output"
  [[ "$output" == *"http://127.0.0.1:9/debian cannot be reached"* ]] ||
    fail "CI=[$ci]: not the deb822 Debian mirror: $output"
done
# Named in the environment, a mirror comes before the sources.
output="$(APT_CONFIG="$work/apt.conf" VELQUARIN_DEBIAN_MIRROR=http://127.0.0.1:5/debian "$make_root" "$work/root" 2>&1)"
[[ "$output" == *"http://127.0.0.1:5/debian cannot be reached"* ]] || fail "the setting was not taken: $output"
# No Debian mirror at all.
: >"$work/parts/debian.sources"
output="$(APT_CONFIG="$work/apt.conf" CI=true VELQUARIN_DEBIAN_MIRROR="" "$make_root" "$work/root" 2>&1)"
status=$?
if ((status != 1)) || [[ "$output" != *"name no Debian mirror"* ]]; then
  fail "no mirror: status $status: $output"
fi

((failures == 0)) || exit 1
echo "all checks passed"
