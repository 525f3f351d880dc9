#!/usr/bin/env bash
# debian_11_test.bash DEB FOLDER: the Linux launcher as it ships (DEB, as scripts/package-linux
# made it) installed with dpkg and run on a real Debian 11 userland, glibc 2.31 and GTK 3.24.24,
# which tests/linux/make-debian-11-root keeps in FOLDER. The cases, in tests/linux/debian_11_cases.bash,
# run in a mount namespace of their own (the userland is an overlay there, so it never changes) and
# a tests/support/desktop-sandbox with an Xvfb display.
#
# Exit status 77 (skipped, saying why) when this machine cannot make that userland: not root, no
# mount namespace, no Debian mirror in its apt sources or the mirror out of reach; never in CI
# (CI=true), where that fails too. Any other failure fails.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
fail() {
  echo "debian_11_test: FAIL: $*" >&2
  exit 1
}
(($# == 2)) || fail "usage: debian_11_test.bash DEB FOLDER"
[[ -f "$1" ]] || fail "no package at $1 (scripts/package-linux makes it)"
deb="$(realpath "$1")"
for tool in gdb xdotool Xvfb dpkg-deb; do
  command -v "$tool" >/dev/null || fail "no $tool here (scripts/install-deps installs it)"
done

root="$("$here/make-debian-11-root" "$2")"
status=$?
if ((status == 77)); then
  echo "debian_11_test: SKIPPED: the launcher was not run on Debian 11, as no Debian 11 userland can be made here" >&2
  exit 77
fi
((status == 0)) || fail "no Debian 11 userland"
# The overlay's options take the path as it stands.
[[ "$root" != *[,:]* ]] || fail "the userland's path holds a comma or a colon: $root"

"$here/../support/desktop-sandbox" --display --timeout 300 -- \
  unshare --mount --propagation private "$here/debian_11_cases.bash" "$deb" "$root" "$(readlink /proc/self/ns/mnt)"
