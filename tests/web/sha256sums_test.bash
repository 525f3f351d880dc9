#!/usr/bin/env bash
# scripts/lib/write-sha256sums, which the packaging scripts run on the packages a site offers: the
# list sha256sum checks, a package made again, one gone, the names it cannot list, and the same
# list made with shasum, as on a Mac.
set -uo pipefail

write="$(cd "$(dirname "$0")/../.." && pwd -P)/scripts/lib/write-sha256sums"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
digest() { sha256sum -- "$1" | cut -d ' ' -f 1; }

packages="$work/package"
mkdir -p "$packages"
cd "$packages" || exit 1
printf 'deb' >velquarin-launcher_1.0.0-1_amd64.deb
printf 'rpm' >velquarin-launcher-1.0.0-1.x86_64.rpm
printf 'exe' >'VelquarinLauncher-1.0.0 setup.exe'

"$write" "$packages/velquarin-launcher_1.0.0-1_amd64.deb" ./velquarin-launcher-1.0.0-1.x86_64.rpm ||
  fail "the Linux packages were not listed"
"$write" 'VelquarinLauncher-1.0.0 setup.exe' || fail "the installer was not listed"
expected="$(printf '%s  %s\n' "$(digest 'VelquarinLauncher-1.0.0 setup.exe')" 'VelquarinLauncher-1.0.0 setup.exe' \
  "$(digest velquarin-launcher-1.0.0-1.x86_64.rpm)" velquarin-launcher-1.0.0-1.x86_64.rpm \
  "$(digest velquarin-launcher_1.0.0-1_amd64.deb)" velquarin-launcher_1.0.0-1_amd64.deb)"
[[ "$(cat SHA256SUMS)" == "$expected" ]] || fail "a second script's package replaced the list: $(cat SHA256SUMS)"
sha256sum --quiet -c SHA256SUMS || fail "sha256sum -c does not pass"

# Made again, its line replaced; gone, its line dropped; a line in binary mode ("*name") read too.
printf 'deb, again' >velquarin-launcher_1.0.0-1_amd64.deb
rm velquarin-launcher-1.0.0-1.x86_64.rpm
sed -i 's/  VelquarinLauncher/ *VelquarinLauncher/' SHA256SUMS
"$write" velquarin-launcher_1.0.0-1_amd64.deb || fail "the package made again was not listed"
expected="$(printf '%s *%s\n%s  %s\n' "$(digest 'VelquarinLauncher-1.0.0 setup.exe')" \
  'VelquarinLauncher-1.0.0 setup.exe' "$(digest velquarin-launcher_1.0.0-1_amd64.deb)" \
  velquarin-launcher_1.0.0-1_amd64.deb)"
[[ "$(cat SHA256SUMS)" == "$expected" ]] || fail "after a package made again and one gone: $(cat SHA256SUMS)"
sha256sum --quiet -c SHA256SUMS || fail "sha256sum -c does not pass after the update"

# What it refuses, leaving the list as it was.
before="$(cat SHA256SUMS)"
mkdir -p "$work/other"
printf 'x' >"$work/other/x.deb"
printf 'x' >'back\slash.deb'
printf 'x' >$'new\nline.deb'
for refused in "missing.deb" "$work/other/x.deb" 'back\slash.deb' $'new\nline.deb' SHA256SUMS .; do
  "$write" velquarin-launcher_1.0.0-1_amd64.deb "$refused" 2>/dev/null && fail "listed [$refused]"
done
"$write" 2>/dev/null
(($? == 2)) || fail "no file is not a usage error"
[[ "$(cat SHA256SUMS)" == "$before" ]] || fail "a refusal changed the list"
[[ -z "$(find . -name 'SHA256SUMS.*')" ]] || fail "a temporary list was left: $(find . -name 'SHA256SUMS.*')"

# With shasum, where there is no sha256sum: the same lines.
if command -v shasum >/dev/null; then
  bin="$work/bin"
  mkdir -p "$bin"
  for tool in bash dirname basename mktemp sort chmod mv rm shasum perl; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
  done
  rm SHA256SUMS
  PATH="$bin" "$write" velquarin-launcher_1.0.0-1_amd64.deb 'VelquarinLauncher-1.0.0 setup.exe' ||
    fail "shasum did not list the packages"
  expected="$(sha256sum -- 'VelquarinLauncher-1.0.0 setup.exe' velquarin-launcher_1.0.0-1_amd64.deb)"
  [[ "$(cat SHA256SUMS)" == "$expected" ]] || fail "shasum's list differs: $(cat SHA256SUMS)"
else
  echo "no shasum here: the Mac's way is left out"
fi

((failures == 0)) || exit 1
echo "PASS: write-sha256sums"
