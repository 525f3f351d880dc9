#!/usr/bin/env bash
# release_scripts_test.bash INFO_PLIST CHOOSER_INFO_PLIST: the control flow of scripts/package-macos and
# tests/macos/check-bundle, on any machine. Apple's tools are stand-ins on PATH that log each call
# and answer as the real ones do in the case at hand (notarytool's JSON for an Accepted or Invalid
# submission, hdiutil's "Resource busy", otool failing); INFO_PLIST and CHOOSER_INFO_PLIST are the
# launcher's and the chooser's real Info.plist files.
# What the tools themselves do is checked on a Mac (.github/workflows/ci.yml). Written for the
# bash 3.2 that macOS ships, as it runs there too.
# shellcheck disable=SC2016 # the stand-ins' bodies are scripts of their own, expanded when run
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd -P)"
info_plist="$(cd "$(dirname "$1")" && pwd -P)/$(basename "$1")"
chooser_plist="$(cd "$(dirname "$2")" && pwd -P)/$(basename "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir -p "$bin"
export FAKE_LOG="$work/log" FAKE_STATE="$work/state"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- the stand-ins ------------------------------------------------------------------------------

fake() { # NAME BODY: a tool that logs "NAME ARGS..." and then runs BODY
  printf '#!/usr/bin/env bash\nset -e\necho "%s $*" >>"$FAKE_LOG"\n%s\n' "$1" "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
fake uname 'echo Darwin'
fake sleep ''
fake codesign ''
fake spctl ''
fake cmake '
app=build/release/packaging/VelquarinLauncher.app
mkdir -p "$app/Contents/MacOS" "$app/Contents/Resources"
cp "$FAKE_INFO_PLIST" "$app/Contents/Info.plist"
echo icns >"$app/Contents/Resources/velquarin.icns"
: >"$app/Contents/MacOS/VelquarinLauncher"
chooser="build/release/packaging/Escolher o Flash Player.app"
mkdir -p "$chooser/Contents/MacOS"
cp "$FAKE_CHOOSER_PLIST" "$chooser/Contents/Info.plist"'
fake ditto '
if [[ "$1" == -c ]]; then : >"${@: -1}"; else cp -R "$1" "$2"; fi'
# FAKE_BUSY: how many creates fail as a busy machine makes them fail.
fake hdiutil '
[[ "$1" == create ]] || exit 0
busy=$(cat "$FAKE_STATE.busy" 2>/dev/null || echo "${FAKE_BUSY:-0}")
if ((busy > 0)); then
  echo $((busy - 1)) >"$FAKE_STATE.busy"
  echo "hdiutil: create failed - Resource busy" >&2
  exit 1
fi
: >"${@: -1}"'
# FAKE_NOTARY: one answer per submission, in order: a status, or "garbage" for output that is no
# JSON, or "fails" for notarytool exiting 1 whatever its JSON says.
fake xcrun '
[[ "$1" == notarytool && "$2" == submit ]] || exit 0
n=$(($(cat "$FAKE_STATE.n" 2>/dev/null || echo 0) + 1))
echo $n >"$FAKE_STATE.n"
read -r -a answers <<<"$FAKE_NOTARY"
case "${answers[$((n - 1))]}" in
  garbage) echo "Conducting pre-submission checks... status: Accepted" ;;
  fails) echo "{\"id\":\"id-$n\",\"status\":\"Accepted\"}"; exit 1 ;;
  *) printf "{\"id\":\"id-%s\",\"message\":\"Processing complete\",\"status\":\"%s\"}\n" \
       "$n" "${answers[$((n - 1))]}" ;;
esac'
# FAKE_OTOOL_FAILS: an architecture whose otool -l fails; FAKE_MINOS_<arch>: its minimum macOS.
fake lipo 'echo "arm64 x86_64"'
fake otool '
arch=$2
if [[ "$arch" == "${FAKE_OTOOL_FAILS:-}" ]]; then
  printf "Load command 0\n      cmd LC_SEGMENT_64\n"
  echo "otool: truncated or malformed object" >&2
  exit 1
fi
minos_var=FAKE_MINOS_$arch
printf "Load command 9\n      cmd LC_BUILD_VERSION\n  cmdsize 32\n platform 1\n    minos %s\n" \
  "${!minos_var}"'
# plutil -lint and -extract KEY.PATH raw, on the property list itself.
cat >"$bin/plutil" <<'EOF'
#!/usr/bin/env python3
import plistlib, sys
args = sys.argv[1:]
with open(args[-1], "rb") as file:
    value = plistlib.load(file)
if args[0] == "-extract":
    for key in args[1].split("."):
        try:
            value = value[int(key)] if isinstance(value, list) else value[key]
        except (KeyError, IndexError, ValueError):
            sys.exit(f"{args[1]}: no value")
    print(("true" if value else "false") if isinstance(value, bool) else value)
EOF
chmod +x "$bin/plutil"
export PATH="$bin:$PATH" FAKE_INFO_PLIST="$info_plist" FAKE_CHOOSER_PLIST="$chooser_plist"

# --- package-macos -------------------------------------------------------------------------------

# A copy of the repository's script and the one that writes SHA256SUMS, with check-bundle standing
# in as a logging stand-in.
tree="$work/tree"
mkdir -p "$tree/scripts/lib" "$tree/tests/macos"
cp "$repo/scripts/package-macos" "$tree/scripts/"
cp "$repo/scripts/lib/write-sha256sums" "$tree/scripts/lib/"
cp "$repo/scripts/lib/download-settings.bash" "$tree/scripts/lib/"
printf '#!/usr/bin/env bash\necho "check-bundle $*" >>"$FAKE_LOG"\n' >"$tree/tests/macos/check-bundle"
chmod +x "$tree/tests/macos/check-bundle"

version="$(plutil -extract CFBundleShortVersionString raw -o - "$info_plist")"
app=build/package/image/Velquarin/Launcher/VelquarinLauncher.app
chooser="build/package/image/Velquarin/Escolher o Flash Player.app"
folder=build/package/image/Velquarin
dmg="build/package/Velquarin-$version.dmg"
zip="build/package/VelquarinLauncher-$version.zip"

# Runs the script in a clean tree; its status, and in $work/calls what mattered of the tool calls.
package() { # ENVIRONMENT...
  rm -rf "$tree/build" "$FAKE_LOG" "$FAKE_STATE".*
  local status=0
  (cd "$tree" && env ${1+"$@"} scripts/package-macos >"$work/out" 2>"$work/err") || status=$?
  grep -E '^(codesign|check-bundle|ditto -c|xcrun|spctl|hdiutil create|sleep)' "$FAKE_LOG" |
    sed -e 's/ -volname.*-ov / /' >"$work/calls" || true
  return $status
}

expect_calls() { # WHAT EXPECTED-LINES...
  local what="$1" expected
  shift
  expected="$(printf '%s\n' "$@")"
  [[ "$(cat "$work/calls")" == "$expected" ]] ||
    fail "$what: the tools were called as
$(cat "$work/calls")
expected
$expected
stderr: $(cat "$work/err")"
}

signed=(VELQUARIN_SIGN_IDENTITY=DevID VELQUARIN_NOTARY_PROFILE=notary)
submit=(--keychain-profile notary --wait --output-format json)

if package; then
  expect_calls "ad hoc" "codesign --force --sign - $app" "check-bundle $app" \
    "codesign --force --sign - $chooser" "check-bundle $chooser" \
    "hdiutil create $dmg" "check-bundle $dmg"
  [[ -f "$tree/$chooser/Contents/Info.plist" ]] || fail "ad hoc: no chooser in the image's folder"
  [[ "$(tail -n 1 "$work/out")" == "$dmg" ]] || fail "ad hoc: the last line is not the .dmg"
  # The stand-in image is empty.
  empty=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855
  [[ "$(cat "$tree/build/package/SHA256SUMS" 2>&1)" == "$empty  ${dmg##*/}" ]] ||
    fail "ad hoc: SHA256SUMS beside the .dmg is not its digest: $(cat "$tree/build/package/SHA256SUMS" 2>&1)"
else
  fail "ad hoc: exited non-zero: $(cat "$work/err")"
fi

# The application is notarized and stapled before it goes into the image; then the image.
if package "${signed[@]}" FAKE_NOTARY="Accepted Accepted"; then
  expect_calls "notarized" \
    "codesign --force --options runtime --timestamp --sign DevID $app" "check-bundle $app" \
    "codesign --force --options runtime --timestamp --sign DevID $chooser" "check-bundle $chooser" \
    "ditto -c -k --keepParent $folder $zip" "xcrun notarytool submit $zip ${submit[*]}" \
    "xcrun stapler staple $app" "xcrun stapler validate $app" \
    "spctl --assess --type execute --verbose=2 $app" \
    "xcrun stapler staple $chooser" "xcrun stapler validate $chooser" \
    "spctl --assess --type execute --verbose=2 $chooser" \
    "hdiutil create $dmg" "codesign --force --timestamp --sign DevID $dmg" \
    "xcrun notarytool submit $dmg ${submit[*]}" "xcrun stapler staple $dmg" \
    "xcrun stapler validate $dmg" \
    "spctl --assess --type open --context context:primary-signature --verbose=2 $dmg" \
    "check-bundle $dmg"
  [[ ! -e "$tree/$zip" ]] || fail "notarized: the submitted zip is left over"
else
  fail "notarized: exited non-zero: $(cat "$work/err")"
fi

# A verdict other than Accepted stops the script, with the submission's log, before any staple.
for case in "Invalid Accepted|app|id-1" "garbage Accepted|app|" "fails Accepted|app|id-1" \
  "Accepted Invalid|image|id-2" "Accepted Rejected|image|id-2" "Accepted garbage|image|"; do
  IFS='|' read -r answers stage log_id <<<"$case"
  what="notarization answered [$answers]"
  if package "${signed[@]}" FAKE_NOTARY="$answers"; then
    fail "$what: exited 0"
    continue
  fi
  if [[ -n "$log_id" ]]; then
    grep -qx "xcrun notarytool log $log_id --keychain-profile notary" "$FAKE_LOG" ||
      fail "$what: the log of $log_id was not shown"
  elif grep -q "notarytool log" "$FAKE_LOG"; then
    fail "$what: a log was asked for without a submission id"
  fi
  if [[ "$stage" == app ]]; then
    ! grep -qE "stapler|hdiutil create" "$work/calls" || fail "$what: went on after the app"
  else
    ! grep -q "stapler staple $dmg" "$work/calls" || fail "$what: the image was stapled"
  fi
  ! grep -q "^check-bundle $dmg" "$work/calls" || fail "$what: the image was checked as done"
done

# hdiutil create is tried again after a busy failure, up to five times.
if package FAKE_BUSY=2; then
  [[ "$(grep -c '^hdiutil create' "$work/calls")" == 3 ]] ||
    fail "busy twice: hdiutil create was not called three times: $(cat "$work/calls")"
  [[ "$(grep -c '^sleep' "$work/calls")" == 2 ]] || fail "busy twice: no wait before each try"
else
  fail "busy twice: exited non-zero: $(cat "$work/err")"
fi
if package FAKE_BUSY=9; then
  fail "always busy: exited 0"
else
  [[ "$(grep -c '^hdiutil create' "$work/calls")" == 5 ]] ||
    fail "always busy: hdiutil create was not tried five times"
  ! grep -q "^check-bundle $dmg" "$work/calls" || fail "always busy: the image was checked"
fi

# --- check-bundle --------------------------------------------------------------------------------

bundle="$work/VelquarinLauncher.app"
mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/Resources"
cp "$info_plist" "$bundle/Contents/Info.plist"
echo icns >"$bundle/Contents/Resources/velquarin.icns"
: >"$bundle/Contents/MacOS/VelquarinLauncher"
chmod +x "$bundle/Contents/MacOS/VelquarinLauncher"
minimum="$(plutil -extract LSMinimumSystemVersion raw -o - "$info_plist")"

check() { # EXPECTED-STATUS WHAT ENVIRONMENT...
  local expected="$1" what="$2" status=0
  shift 2
  env FAKE_MINOS_x86_64="$minimum" FAKE_MINOS_arm64=11.0 ${1+"$@"} \
    "$repo/tests/macos/check-bundle" "$bundle" >"$work/out" 2>"$work/err" || status=$?
  [[ "$status" == "$expected" ]] ||
    fail "check-bundle, $what: exited $status, expected $expected: $(cat "$work/err")"
}
check 0 "both slices at their minimum"
check 1 "otool failing on x86_64" FAKE_OTOOL_FAILS=x86_64
grep -q "x86_64 slice: otool -l failed" "$work/err" || fail "check-bundle: otool's failure not told"
check 1 "an x86_64 slice for 10.15" FAKE_MINOS_x86_64=10.15
check 1 "an arm64 slice for 12.0" FAKE_MINOS_arm64=12.0

# The chooser passes without URL types and fails with the launcher's.
bundle="$work/Escolher o Flash Player.app"
mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/Resources"
cp "$chooser_plist" "$bundle/Contents/Info.plist"
echo icns >"$bundle/Contents/Resources/velquarin.icns"
: >"$bundle/Contents/MacOS/Escolher o Flash Player"
chmod +x "$bundle/Contents/MacOS/Escolher o Flash Player"
check 0 "the chooser"
cp "$info_plist" "$bundle/Contents/Info.plist"
: >"$bundle/Contents/MacOS/VelquarinLauncher"
chmod +x "$bundle/Contents/MacOS/VelquarinLauncher"
check 1 "a chooser that claims the scheme"
grep -q "the chooser claims URL types" "$work/err" || fail "check-bundle: the chooser's claim not told"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
