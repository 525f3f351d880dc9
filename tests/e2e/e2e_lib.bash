# Shared by the end-to-end cases: a temporary install layout, running the real launcher with a
# watch on the X display, and reading what the recording open tool was given.
# Expects to run inside tests/support/gnustep-sandbox, with the environment that CMakeLists.txt
# gives each case.

set -u

readonly APP_NAME=VelquarinLauncher
readonly CHOOSER_NAME="Escolher o Flash Player"
readonly PICKER_TITLE="Selecione seu Flash Player Projector"
# GNUstep titles every NSAlert window "Alert"; the message itself is drawn inside it.
readonly ALERT_TITLE="Alert"
readonly RUN_LIMIT=30 # seconds; a stuck modal panel is killed well before the sandbox's own limit

failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_eq() { # WHAT EXPECTED ACTUAL
  [[ "$2" == "$3" ]] || fail "$1: expected [$2], got [$3]"
}

finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

skip() {
  echo "SKIP: $*"
  exit 77
}

# A projector installed on the machine itself would be found before the picker is ever shown.
skip_if_system_projector() {
  local path
  for path in "/Applications/Flash Player.app" "/Applications/Adobe Flash Player.app"; do
    [[ -e "$path" ]] && skip "$path exists on this machine, so the launcher would never ask"
  done
  return 0
}

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# Lays out R/F/VelquarinLauncher.app; prints R. The launcher looks for a bundled projector in
# R/player, so R must be the real path that the bundle reports.
make_layout() {
  local root
  root="$(mktemp -d)" && root="$(cd "$root" && pwd -P)" || return 1
  mkdir -p "$root/F" && cp -R "$VELQUARIN_E2E_BUNDLE" "$root/F/$APP_NAME.app" || return 1
  echo "$root"
}

# add_projector PATH [IDENTIFIER]: an application bundle standing in for a projector, as the
# launcher judges one: an Info.plist naming its executable, and that executable's Mach-O header
# (x86_64). The recording open tool starts nothing of it.
add_projector() {
  mkdir -p "$1/Contents/MacOS"
  cat >"$1/Contents/Info.plist" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleExecutable</key>
  <string>Flash Player</string>
  <key>CFBundleIdentifier</key>
  <string>${2:-com.example.flashplayer.projector}</string>
</dict>
</plist>
EOF
  # mach_header_64: MH_MAGIC_64, CPU_TYPE_X86_64, CPU_SUBTYPE_X86_64_ALL, MH_EXECUTE, then zeros.
  printf '\xcf\xfa\xed\xfe\x07\x00\x00\x01\x03\x00\x00\x00\x02\x00\x00\x00' >"$1/Contents/MacOS/Flash Player"
  head -c 16 /dev/zero >>"$1/Contents/MacOS/Flash Player"
}

remember_projector() { # PATH: stored the way a pick stores it, before the launcher runs
  defaults write "$APP_NAME" FlashProjectorPath "$1"
}

# The stored projector path, or nothing (status 1) when none is stored. `defaults` quotes values
# holding spaces; the test paths hold no quotes or backslashes, so stripping them is exact.
stored_projector() {
  local line value
  line="$(defaults read "$APP_NAME" FlashProjectorPath 2>/dev/null)" || return 1
  value="${line#"$APP_NAME FlashProjectorPath "}"
  [[ "$value" == \'*\' ]] && value="${value:1:${#value}-2}"
  printf '%s' "$value"
}

# Maps a small window of its own (an xev) and waits until the watch has logged it. Events come in
# order, so the watch then has its events selected (at the start) and has logged every one before
# it (at the end), however slow the machine. A marker mapped before the watch had selected its
# events is never logged: another is made. Marker windows are not counted as shown.
sync_watch() {
  local deadline=$((SECONDS + RUN_LIMIT)) marker_log marker_pid id seen
  marker_log="$(mktemp)"
  while ((SECONDS < deadline)); do
    xev -geometry 1x1+0+0 >"$marker_log" 2>&1 &
    marker_pid=$!
    id=''
    until [[ -n "$id" ]] || ((SECONDS >= deadline)); do
      sleep 0.05
      id="$(sed -n 's/^Outer window is \(0x[0-9a-f]*\),.*/\1/p' "$marker_log")"
    done
    [[ -z "$id" ]] || echo "$id" >>"$watch_markers"
    seen=0
    for _ in $(seq 100); do
      [[ -n "$id" ]] && grep -q "window $id, override" "$watch_log" && seen=1 && break
      sleep 0.05
    done
    kill "$marker_pid" 2>/dev/null
    wait "$marker_pid" 2>/dev/null
    if ((seen)); then
      rm -f "$marker_log"
      return 0
    fi
  done
  rm -f "$marker_log"
  fail "the window watch logged nothing in $RUN_LIMIT s"
}

# start_launcher ROOT RECORD [ARGS...]: starts R/F's launcher in the background with the open tool
# recording into RECORD, and a watch for every window mapped on the display. Sets launcher_pid.
start_launcher() {
  local root="$1" record="$2"
  shift 2
  start_program "$record" "$root/F/$APP_NAME.app/$APP_NAME" "$@"
}

# start_program RECORD PROGRAM [ARGS...]: start_launcher for any program of the bundles.
start_program() {
  local record="$1"
  shift
  watch_log="$(mktemp)"
  watch_markers="$(mktemp)"
  echo none >"$watch_markers"
  # Without a window manager every top-level window is a child of the root window, so mapping one
  # is a MapNotify there: nothing can be shown and hidden again between two looks.
  xev -root -event substructure >"$watch_log" 2>&1 &
  watch_pid=$!
  sync_watch
  launcher_started_ms=$(now_ms)
  VELQUARIN_OPEN_RECORD="$record" timeout -s KILL "$RUN_LIMIT" "$@" </dev/null &
  launcher_pid=$!
}

# Waits for the launcher started last; sets launcher_status, launcher_ms (run time) and
# windows_mapped (how many windows it showed).
wait_launcher() {
  wait "$launcher_pid"
  launcher_status=$?
  launcher_ms=$(($(now_ms) - launcher_started_ms))
  ((launcher_status == 137)) && fail "the launcher was killed after $RUN_LIMIT s"
  sync_watch
  kill "$watch_pid" 2>/dev/null
  wait "$watch_pid" 2>/dev/null
  # xev writes a MapNotify on two lines, the mapped window on the second.
  windows_mapped=$(awk 'NR == FNR { marker[$1]; next }
    /^MapNotify/ { getline
      if (match($0, /window 0x[0-9a-f]+/) && !(substr($0, RSTART + 7, RLENGTH - 7) in marker)) n++ }
    END { print n + 0 }' "$watch_markers" "$watch_log")
  rm -f "$watch_log" "$watch_markers"
  echo "launcher ended: status $launcher_status after $launcher_ms ms, $windows_mapped window(s) shown"
}

# run_launcher ROOT RECORD [ARGS...]: start_launcher and wait_launcher in one.
run_launcher() {
  start_launcher "$@"
  wait_launcher
}

# Waits (up to SECONDS, default 10) for a visible window with exactly this title; prints its id.
wait_for_window() {
  local title="$1" seconds="${2:-10}" id deadline
  deadline=$((SECONDS + seconds))
  # Searched again and again rather than with --sync: a window that goes away during a search (the
  # picker closing as the box comes up) ends that search with an X error.
  while :; do
    id="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)"
    [[ -n "$id" ]] && break
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
  echo "$id"
}

# capture_window ID FILE.png: the window's pixels, once two captures in a row agree (it has been drawn).
capture_window() {
  local id="$1" file="$2" previous="${2%.png}.previous.png" _
  import -window "$id" "$previous" 2>/dev/null || return 1
  for _ in $(seq 25); do
    sleep 0.2
    import -window "$id" "$file" 2>/dev/null || return 1
    same_image "$file" "$previous" && { rm -f "$previous"; return 0; }
    mv "$file" "$previous"
  done
  return 1
}

same_image() { # A B: every pixel alike
  [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" == 0 ]]
}

# expected_alert MESSAGE INFORMATIVE FILE [DEFAULT CANCEL BUTTON...]: how the platform layer draws
# a box with these texts (and these buttons), drawn by the platform probe (GNUstep draws no text
# where the window system could read it).
expected_alert() {
  local probe_pid id
  if (($# > 3)); then
    "$VELQUARIN_E2E_PROBE" alert-texts "$1" "$2" "${@:4}" >/dev/null </dev/null &
  else
    "$VELQUARIN_E2E_PROBE" alert "$1" "$2" >/dev/null </dev/null &
  fi
  probe_pid=$!
  id="$(wait_for_window "$ALERT_TITLE")" && capture_window "$id" "$3"
  local captured=$?
  ((captured == 0)) && xdotool windowfocus --sync "$id" key Return
  ((captured == 0)) || kill -KILL "$probe_pid" 2>/dev/null
  wait "$probe_pid" 2>/dev/null
  return "$captured"
}

visible_window_titles() {
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    xdotool getwindowname "$id" 2>/dev/null
  done
}

# Reads RECORD into starts: one element per start of the open tool, its arguments joined by the
# unit separator (0x1F) so a whole start compares as one string. The tool writes, per start, the
# argument count and then each argument, each ended by NUL. Waits (up to 5 s) for a record that the
# tool is still writing, since the launcher may end before its child has written anything.
starts=()
read_record() {
  local record="$1" fields count i joined
  starts=()
  for _ in $(seq 50); do
    [[ -s "$record" ]] && break
    sleep 0.1
  done
  [[ -s "$record" ]] || return 0
  for _ in $(seq 50); do
    mapfile -d '' -t fields <"$record"
    starts=()
    i=0
    while ((i < ${#fields[@]})); do
      count="${fields[i]}"
      [[ "$count" =~ ^[0-9]+$ ]] || { fail "record is not in the tool's format"; return 1; }
      ((i + 1 + count <= ${#fields[@]})) || break # still being written
      joined=""
      local k
      for ((k = 1; k <= count; k++)); do
        joined+="${fields[i + k]}"
        ((k < count)) && joined+=$'\x1f'
      done
      starts+=("$joined")
      i=$((i + 1 + count))
    done
    ((i == ${#fields[@]})) && return 0
    sleep 0.1
  done
  fail "record $record stayed incomplete"
}

# The one start that a launch with PROJECTOR and TARGET must make.
expected_start() { # PROJECTOR TARGET
  printf '%s\x1f%s\x1f%s\x1f%s' "-n" "$1" "--args" "$2"
}

show_start() { printf '%s' "${1//$'\x1f'/ | }"; }

# expect_one_start WHAT RECORD EXPECTED PROGRAM: PROGRAM (what records there) ran exactly once,
# with EXPECTED as its arguments (joined as read_record joins them). False when it did not.
expect_one_start() {
  read_record "$2"
  if ((${#starts[@]} != 1)); then
    fail "$1: expected one start of $4, got ${#starts[@]}"
    local s
    for s in "${starts[@]}"; do echo "  start: $(show_start "$s")" >&2; done
    return 1
  fi
  [[ "${starts[0]}" == "$3" ]] ||
    fail "$1: $4 got [$(show_start "${starts[0]}")], expected [$(show_start "$3")]"
  return 0
}

# expect_started WHAT RECORD PROJECTOR TARGET: the open tool ran exactly once, with exactly these.
expect_started() {
  expect_one_start "$1" "$2" "$(expected_start "$3" "$4")" "the open tool" || true
}

# expect_nothing_started WHAT RECORD [PROGRAM]: checked once the launcher has ended, with time for
# a child that it might have started to write. PROGRAM names what records there (the open tool).
expect_nothing_started() {
  sleep 0.5
  [[ -e "$2" ]] && {
    read_record "$2"
    fail "$1: ${3:-the open tool} was started ${#starts[@]} time(s): $(show_start "${starts[0]:-}")"
  }
  return 0
}

expect_no_launcher_left() { # WHAT ROOT
  local left
  left="$(pgrep -f -- "$2/F/$APP_NAME.app/$APP_NAME")" && fail "$1: launcher still running: $left"
  return 0
}
