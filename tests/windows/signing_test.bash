#!/usr/bin/env bash
# scripts/package-windows with a certificate made here and thrown away: the launcher, the
# uninstaller (signed while makensis writes it) and the installer come out signed, and each
# signature verifies; without a certificate nothing is signed, and the script says so. Runs in a
# wine-sandbox: signing_test.bash LAUNCHER_EXE
set -euo pipefail
launcher="${1:?usage: signing_test.bash LAUNCHER_EXE}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Velquarin test signer" \
  -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.pfx" \
  -passout pass:'uma senha qualquer'

# No timestamp server can be reached here: the signatures are made without one.
VELQUARIN_WINDOWS_SIGN_PFX="$work/signer.pfx" VELQUARIN_WINDOWS_SIGN_PASSWORD='uma senha qualquer' \
  VELQUARIN_WINDOWS_SIGN_CA="$work/cert.pem" \
  "$root/scripts/package-windows" --launcher "$launcher" --output-dir "$work/out" \
  >"$work/log" 2>&1 || { cat "$work/log" >&2 && fail "signed packaging failed"; }
! osslsigncode verify -in "$launcher" >/dev/null 2>&1 || fail "the launcher given was signed in place"

# What a user gets: the installer, and what it installs (run under Wine: the test runs in a
# wine-sandbox), the uninstaller that makensis wrote into it among them.
installer="$(ls "$work"/out/VelquarinLauncher-*-setup.exe)"
"$WINE" "$installer" /S
installed="$("$WINE" winepath -u "$("$WINE" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')\Programs\Velquarin\Launcher" | tr -d '\r')"
for file in "$installer" "$installed/VelquarinLauncher.exe" "$installed/Desinstalar.exe"; do
  [[ -f "$file" ]] || fail "$file is missing"
  osslsigncode verify -CAfile "$work/cert.pem" -in "$file" >"$work/verify" 2>&1 ||
    { cat "$work/verify" >&2 && fail "$file does not verify"; }
  grep -q "Velquarin test signer" "$work/verify" || fail "$file is not signed by the test's certificate"
done

# Unsigned, and said so.
bash "$root/scripts/package-windows" --launcher "$launcher" --output-dir "$work/unsigned" \
  >"$work/log" 2>&1 || { cat "$work/log" >&2 && fail "unsigned packaging failed"; }
grep -q UNSIGNED "$work/log" || fail "the script did not say the files are unsigned"
! osslsigncode verify -in "$work"/unsigned/VelquarinLauncher-*-setup.exe >/dev/null 2>&1 ||
  fail "an unsigned installer has a signature"
echo "PASS: signing"
