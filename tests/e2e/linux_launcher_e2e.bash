#!/usr/bin/env bash
# End-to-end cases of the Linux-profile launcher: linux_launcher_e2e.bash CASE. CTest runs each
# case in a gnustep-sandbox of its own; every case starts the real bundle from a temporary R/F/
# and puts the recording projector (recording_projector.cpp) where the launcher looks for one.
# The cases are called by name (case_NAME), which shellcheck cannot see.
# shellcheck disable=SC2317
# shellcheck source=e2e_lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.bash"

readonly S="$VELQUARIN_SERVICE_DOMAIN"
readonly GAME="https://$S/spacemap/preloader.swf"
readonly GAME_LINK="velquarin-local://launch?target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf"
readonly FLASH_NOT_FOUND_WAIT=10 # seconds for a message box to come up

# Projectors this case started and left running; ended by pid when the case ends.
lingering=()
end_lingering() {
  local pid
  for pid in "${lingering[@]}"; do kill -KILL "$pid" 2>/dev/null; done
}
trap end_lingering EXIT

# A projector installed on the machine itself would be found before the picker is ever shown.
skip_if_system_linux_projector() {
  local path
  for path in /usr/local/bin/flashplayer /usr/bin/flashplayer; do
    [[ -e "$path" ]] && skip "$path exists on this machine, so the launcher would never ask"
  done
  return 0
}

add_recording_projector() { # PATH [MODE]
  mkdir -p "$(dirname "$1")" && cp "$VELQUARIN_E2E_PROJECTOR" "$1" && chmod "${2:-755}" "$1"
}

# start_linux_launcher ROOT RECORD [NAME=VALUE...] -- [ARGS...]: start_launcher for this profile.
# The projector records into RECORD and describes itself in RECORD.facts; the assignments are
# added to the launcher's environment (with env, so any bytes go), its stderr goes to RECORD.err.
start_linux_launcher() {
  local root="$1" record="$2"
  shift 2
  local assignments=()
  while (($# > 0)) && [[ "$1" != -- ]]; do
    assignments+=("$1")
    shift
  done
  shift
  watch_log="$(mktemp)"
  xev -root -event substructure >"$watch_log" 2>&1 &
  watch_pid=$!
  sleep 0.3 # let xev select the events before anything can be mapped
  launcher_started_ms=$(now_ms)
  VELQUARIN_PROJECTOR_RECORD="$record" VELQUARIN_PROJECTOR_FACTS="$record.facts" \
    env "${assignments[@]}" timeout -s KILL "$RUN_LIMIT" \
    "$root/F/$APP_NAME.app/$APP_NAME" "$@" </dev/null 2>"$record.err" &
  launcher_pid=$!
}

run_linux_launcher() {
  start_linux_launcher "$@"
  wait_launcher
}

# Reads RECORD.facts into the associative array facts (the last "env" field wins per name, which
# never happens) and env_entries (every "env" field, in order).
declare -A facts
env_entries=()
read_facts() {
  local field
  facts=()
  env_entries=()
  [[ -f "$1.facts" ]] || return 1
  while IFS= read -r -d '' field; do
    if [[ "$field" == "env "* ]]; then
      env_entries+=("${field#env }")
    else
      facts["${field%% *}"]="${field#* }"
    fi
  done <"$1.facts"
}

# expect_projector_started WHAT RECORD PROGRAM TARGET: the projector ran exactly once, as PROGRAM,
# with the target as its one argument, detached from the launcher and whatever started it.
expect_projector_started() {
  local what="$1" record="$2" program="$3" target="$4"
  expect_one_start "$what" "$record" "$target" "the projector" || return
  read_facts "$record" || { fail "$what: the projector left no facts"; return; }
  expect_eq "$what: program" "$program" "${facts[program]}"
  expect_eq "$what: a session of its own" 1 "${facts[session-leader]}"
  local stream
  for stream in stdin stdout stderr; do
    expect_eq "$what: $stream" /dev/null "${facts[$stream]}"
  done
  expect_eq "$what: open files" "0 1 2" "${facts[open-files]}"
  expect_eq "$what: ignored signals" 0000000000000000 "${facts[ignored-signals]}"
  expect_eq "$what: blocked signals" 0000000000000000 "${facts[blocked-signals]}"
}

expect_no_projector_started() { # WHAT RECORD
  expect_nothing_started "$1" "$2" "the projector"
}

# A launcher that ended in GNUstep's exception handler says so on stderr.
expect_quiet_stderr() { # WHAT RECORD
  if grep -qE "Internal Error|Uncaught exception|NSInvalidArgumentException" "$2.err"; then
    fail "$1: stderr: $(head -c 300 "$2.err")"
  fi
}

# An accepted link on the command line starts R/player/flashplayer itself with the target value
# as it was decoded once from the link as its one argument, and shows nothing.
case_accepted_link() {
  local root projector n=0
  root="$(make_layout)"
  projector="$root/player/flashplayer"
  add_recording_projector "$projector"
  local cases=(
    "velquarin-local://launch?target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf%3Flang%3Dpt-BR%26sid%3Da%252Bb%253D%26x%3D%252541"
    "$GAME?lang=pt-BR&sid=a%2Bb%3D&x=%2541"
    "velquarin-local://launch?target=http%3A%2F%2Flocalhost%3A81%2Fspacemap%2Fpreloader.swf%3Fq%3D%2522a%2520b%2522%3B%24(id)%23start"
    "http://localhost:81/spacemap/preloader.swf?q=%22a%20b%22;\$(id)#start"
  )
  local i
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    n=$((n + 1))
    run_linux_launcher "$root" "$root/record.$n" -- "${cases[i]}"
    expect_eq "exit status for [${cases[i]}]" 0 "$launcher_status"
    expect_eq "windows shown for [${cases[i]}]" 0 "$windows_mapped"
    expect_projector_started "[${cases[i]}]" "$root/record.$n" "$projector" "${cases[i + 1]}"
  done
  expect_no_launcher_left "accepted links" "$root"
}

# `cmake --install` lays the bundle out as <prefix>/lib/velquarin/launcher/VelquarinLauncher.app with
# a scheme handler entry whose Exec line starts the installed executable, which then finds the
# projector at <prefix>/lib/velquarin/player/flashplayer. The prefix holds a space, so Exec is
# quoted; the link goes in for %u as one argument, as a desktop hands it over.
case_installed_desktop_entry() {
  local prefix entry exec_line program projector
  prefix="$(mktemp -d)/install root"
  cmake --install "$VELQUARIN_E2E_BUILD_DIR" --prefix "$prefix" >/dev/null || {
    fail "cmake --install into $prefix failed"
    finish
  }
  [[ -x "$prefix/lib/velquarin/launcher/$APP_NAME.app/$APP_NAME" ]] || fail "no installed executable"
  [[ -f "$prefix/lib/velquarin/launcher/$APP_NAME.app/Resources/Info-gnustep.plist" ]] ||
    fail "no Info-gnustep.plist in the installed bundle"
  entry="$prefix/share/applications/velquarin-launcher.desktop"
  [[ -f "$entry" ]] || { fail "no $entry"; finish; }
  grep -qxF "MimeType=x-scheme-handler/velquarin-local;" "$entry" || fail "the entry claims no scheme"

  exec_line="$(sed -n 's/^Exec=//p' "$entry")"
  expect_eq "Exec line" "\"$prefix/lib/velquarin/launcher/$APP_NAME.app/$APP_NAME\" %u" "$exec_line"
  program="${exec_line% %u}"
  program="${program#\"}" && program="${program%\"}"

  projector="$prefix/lib/velquarin/player/flashplayer"
  add_recording_projector "$projector"
  VELQUARIN_PROJECTOR_RECORD="$prefix/record" VELQUARIN_PROJECTOR_FACTS="$prefix/record.facts" \
    timeout -s KILL "$RUN_LIMIT" "$program" "$GAME_LINK" </dev/null
  expect_eq "exit status" 0 "$?"
  expect_projector_started "installed launcher" "$prefix/record" "$projector" "$GAME"
}

# The installed entry registered as the scheme's handler the way the README says, in this
# sandbox's home: xdg-open on a link starts the projector in <prefix>/lib/velquarin/player. The
# desktop is xdg-open's generic one, so no session of the real user's is asked.
case_xdg_open() {
  local tool
  for tool in xdg-open xdg-mime update-desktop-database; do
    command -v "$tool" >/dev/null || { fail "$tool is missing (xdg-utils, desktop-file-utils)"; finish; }
  done
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_DIRS="$HOME/.local/share" XDG_CURRENT_DESKTOP=X-Generic
  unset DBUS_SESSION_BUS_ADDRESS BROWSER DESKTOP_SESSION
  local prefix="$HOME/.local" record="$HOME/record" projector
  cmake --install "$VELQUARIN_E2E_BUILD_DIR" --prefix "$prefix" >/dev/null || {
    fail "cmake --install into $prefix failed"
    finish
  }
  projector="$prefix/lib/velquarin/player/flashplayer"
  add_recording_projector "$projector"
  update-desktop-database "$XDG_DATA_HOME/applications" || fail "update-desktop-database failed"
  xdg-mime default velquarin-launcher.desktop x-scheme-handler/velquarin-local
  expect_eq "handler" velquarin-launcher.desktop "$(xdg-mime query default x-scheme-handler/velquarin-local)"

  VELQUARIN_PROJECTOR_RECORD="$record" VELQUARIN_PROJECTOR_FACTS="$record.facts" \
    timeout -s KILL "$RUN_LIMIT" xdg-open "$GAME_LINK%3Flang%3Dpt-BR%26sid%3Da%252Bb" </dev/null
  expect_eq "xdg-open's exit status" 0 "$?"
  expect_projector_started "xdg-open" "$record" "$projector" "$GAME?lang=pt-BR&sid=a%2Bb"
}

# The remembered projector comes before R/player/flashplayer; one that is gone is passed over
# silently and stays stored.
case_remembered_projector() {
  local root remembered gone
  root="$(make_layout)"
  add_recording_projector "$root/player/flashplayer"
  remembered="$root/meus jogos/outro projector"
  add_recording_projector "$remembered"

  remember_projector "$remembered"
  run_linux_launcher "$root" "$root/record.1" -- "$GAME_LINK"
  expect_eq "windows shown" 0 "$windows_mapped"
  expect_projector_started "remembered projector" "$root/record.1" "$remembered" "$GAME"

  gone="$root/gone/flashplayer"
  remember_projector "$gone"
  run_linux_launcher "$root" "$root/record.2" -- "$GAME_LINK"
  expect_eq "windows shown" 0 "$windows_mapped"
  expect_projector_started "remembered projector gone" "$root/record.2" "$root/player/flashplayer" "$GAME"
  expect_eq "stored projector after a run that passed it over" "$gone" "$(stored_projector)"
  expect_no_launcher_left "remembered projector" "$root"
}

# Ends a launcher that a case gave up on; a modal panel ignores SIGTERM.
abandon_launcher() {
  pkill -KILL -P "$launcher_pid"
  wait_launcher
}

# Waits for a message box and dismisses it with Return; false if none came.
dismiss_alert() { # WHAT
  local alert
  alert="$(wait_for_window "$ALERT_TITLE" "$FLASH_NOT_FOUND_WAIT")" || {
    fail "$1: no message box; visible: $(visible_window_titles | paste -sd '|')"
    abandon_launcher
    return 1
  }
  kill -0 "$launcher_pid" 2>/dev/null || fail "$1: the launcher did not wait for the message box"
  xdotool windowfocus --sync "$alert" key Return
  wait_launcher
}

# A projector that is found but cannot be run (not executable, or a folder the user once picked
# on another profile) ends in the message box with the reason, then the launcher ends.
case_failed_start() {
  local root
  root="$(make_layout)"
  add_recording_projector "$root/player/flashplayer" 644

  start_linux_launcher "$root" "$root/record.1" -- "$GAME_LINK"
  dismiss_alert "not executable" || finish
  expect_eq "exit status" 0 "$launcher_status"
  expect_no_projector_started "not executable" "$root/record.1"

  mkdir -p "$root/a folder"
  remember_projector "$root/a folder"
  start_linux_launcher "$root" "$root/record.2" -- "$GAME_LINK"
  dismiss_alert "a folder" || finish
  expect_eq "exit status" 0 "$launcher_status"
  expect_no_projector_started "a folder" "$root/record.2"
  expect_no_launcher_left "failed start" "$root"
}

# Types an absolute path into the open picker and confirms it. GNUstep's panel takes a typed path
# one name at a time: Return opens a folder and, on a file, confirms the pick.
pick_path() { # PICKER PATH
  local name first=1
  xdotool windowfocus --sync "$1"
  local IFS=/
  for name in ${2#/}; do
    if ((first)); then
      xdotool type --delay 30 "/$name"
      first=0
    else
      xdotool type --delay 30 "$name"
    fi
    sleep 0.3
    xdotool key Return
    sleep 0.3
  done
}

# Picks PATH in the picker of a launcher started on the game link; false if no picker came.
start_and_pick() { # ROOT RECORD PATH
  start_linux_launcher "$1" "$2" -- "$GAME_LINK"
  local picker
  picker="$(wait_for_window "$PICKER_TITLE")" || {
    fail "no window titled \"$PICKER_TITLE\" appeared"
    abandon_launcher
    return 1
  }
  pick_path "$picker" "$3"
}

# With no projector anywhere the picker asks. A file that is not executable is refused (the user
# hears that none was found) and not stored; an executable one is started at once and stored, and
# the next run uses it without asking.
case_picked_projector() {
  skip_if_system_linux_projector
  local root refused picked stored
  root="$(make_layout)"
  refused="$HOME/Jogos/leia-me.txt"
  picked="$HOME/Jogos/Flash Player/flashplayer"
  add_recording_projector "$refused" 644
  add_recording_projector "$picked"

  start_and_pick "$root" "$root/record.1" "$refused" || finish
  dismiss_alert "refused pick" || finish
  expect_eq "exit status" 0 "$launcher_status"
  stored="$(stored_projector)" && fail "a refused pick stored [$stored]"
  expect_no_projector_started "refused pick" "$root/record.1"

  start_and_pick "$root" "$root/record.2" "$picked" || finish
  wait_launcher
  expect_eq "exit status" 0 "$launcher_status"
  expect_projector_started "picked projector" "$root/record.2" "$picked" "$GAME"
  expect_eq "stored projector" "$picked" "$(stored_projector)"

  run_linux_launcher "$root" "$root/record.3" -- "$GAME_LINK"
  expect_eq "exit status of the next run" 0 "$launcher_status"
  expect_eq "windows shown in the next run" 0 "$windows_mapped"
  expect_projector_started "next run" "$root/record.3" "$picked" "$GAME"
  expect_no_launcher_left "picked projector" "$root"
}

process_state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }

# Started from a terminal, the projector runs on after the launcher has ended, and after the
# terminal is gone: a terminal emulator that closes hangs up its session (SIGHUP to the shell and
# its foreground group), and what is left of that group is killed as a desktop would.
case_projector_outlives_launcher() {
  local root record shell_pid shell_sid terminal_pid projector_pid state
  root="$(make_layout)" && record="$root/record"
  add_recording_projector "$root/player/flashplayer"
  # script(1) runs the shell in a new session on a pseudo-terminal: its controlling terminal. The
  # command expands in that shell, from the variables given to it.
  # shellcheck disable=SC2016
  LAUNCHER="$root/F/$APP_NAME.app/$APP_NAME" LINK="$GAME_LINK" SHELL_PID_FILE="$root/shell.pid" \
    VELQUARIN_PROJECTOR_RECORD="$record" VELQUARIN_PROJECTOR_FACTS="$record.facts" \
    VELQUARIN_PROJECTOR_LINGER=60 \
    script -qec 'echo $$ >"$SHELL_PID_FILE"; "$LAUNCHER" "$LINK"; echo "launcher $?"; sleep 60' \
    /dev/null </dev/null >"$root/terminal.log" 2>&1 &
  terminal_pid=$!

  read_record "$record"
  read_facts "$record" || { fail "the projector did not start"; kill -KILL "$terminal_pid"; finish; }
  projector_pid="${facts[pid]}"
  lingering+=("$projector_pid")
  for _ in $(seq 100); do
    grep -q "^launcher " "$root/terminal.log" && break
    sleep 0.1
  done
  grep -q "^launcher 0" "$root/terminal.log" ||
    fail "the launcher did not end with 0 in the terminal: $(tr -d '\r' <"$root/terminal.log")"
  expect_no_launcher_left "in a terminal" "$root"
  [[ "$(process_state "$projector_pid")" =~ ^[RSD]$ ]] ||
    fail "the projector is not running after the launcher ended: state $(process_state "$projector_pid")"

  shell_pid="$(cat "$root/shell.pid")"
  shell_sid="$(ps -o sid= -p "$shell_pid" | tr -d ' ')"
  [[ -n "$shell_sid" ]] || fail "no session for the terminal's shell $shell_pid"
  [[ "$(ps -o sid= -p "$projector_pid" | tr -d ' ')" != "$shell_sid" ]] ||
    fail "the projector is in the terminal's session $shell_sid"

  kill -KILL "$terminal_pid" # the terminal window closes: its pseudo-terminal hangs up
  wait "$terminal_pid" 2>/dev/null
  sleep 0.5
  kill -KILL -- "-$shell_sid" 2>/dev/null # whatever is left of the session's first group
  sleep 1
  state="$(process_state "$projector_pid")"
  [[ "$state" =~ ^[RSD]$ ]] || fail "the projector did not outlive its terminal: state [$state]"
  state="$(process_state "$shell_pid")"
  [[ -z "$state" || "$state" == Z ]] || fail "the terminal's shell $shell_pid is still there"
}

# No bytes crash the launcher. A link that is not UTF-8 ends it at once and silently, like any
# rejected link, even where the rest of the link would pass; such bytes in an ignored argument or
# in the environment change nothing else: the projector starts, and gets every variable, each
# ill-formed byte as U+FFFD.
case_ill_formed_utf8() {
  local root projector link n=0
  root="$(make_layout)"
  projector="$root/player/flashplayer"
  add_recording_projector "$projector"

  local links=(
    $'\xff'
    "velquarin-local://launch?target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf"$'\xc3'
    "$GAME_LINK&x="$'\xed\xa0\x80'
    "$GAME_LINK&x="$'caf\xe9'
  )
  for link in "${links[@]}"; do
    n=$((n + 1))
    run_linux_launcher "$root" "$root/link.$n" -- "$link" "$GAME_LINK"
    expect_eq "exit status for link $n" 0 "$launcher_status"
    ((launcher_ms < 1500)) || fail "link $n: ended only $launcher_ms ms after start"
    expect_eq "windows shown for link $n" 0 "$windows_mapped"
    expect_no_projector_started "link $n" "$root/link.$n"
    expect_quiet_stderr "link $n" "$root/link.$n"
  done

  # Checked before anything else: no display is needed to end.
  local status
  env -u DISPLAY timeout -s KILL "$RUN_LIMIT" "$root/F/$APP_NAME.app/$APP_NAME" $'\xff' \
    </dev/null 2>"$root/no-display.err"
  status=$?
  expect_eq "exit status for a link that is not UTF-8 without a display" 0 "$status"
  expect_quiet_stderr "without a display" "$root/no-display"

  run_linux_launcher "$root" "$root/ignored.1" -- "$GAME_LINK" $'\xff' $'-x\xfe'
  expect_eq "exit status with an ignored argument" 0 "$launcher_status"
  expect_projector_started "ignored argument" "$root/ignored.1" "$projector" "$GAME"
  expect_quiet_stderr "ignored argument" "$root/ignored.1"

  # A switch's value is still a value: the link after it is the one.
  run_linux_launcher "$root" "$root/ignored.2" -- -NSDebugSomething $'\xff\xfe' "$GAME_LINK"
  expect_eq "exit status with a switch's value" 0 "$launcher_status"
  expect_projector_started "switch's value" "$root/ignored.2" "$projector" "$GAME"
  expect_quiet_stderr "switch's value" "$root/ignored.2"

  run_linux_launcher "$root" "$root/environment" \
    $'VELQUARIN_E2E_BAD=caf\xe9 \xff!' $'VELQUARIN_E2E_\xffNAME=1' "VELQUARIN_E2E_GOOD=ação" \
    -- "$GAME_LINK"
  expect_eq "exit status with ill-formed variables" 0 "$launcher_status"
  expect_projector_started "ill-formed variables" "$root/environment" "$projector" "$GAME"
  expect_quiet_stderr "ill-formed variables" "$root/environment"
  local entry bad="" name="" good=""
  for entry in "${env_entries[@]}"; do
    case "$entry" in
      VELQUARIN_E2E_BAD=*) bad="$entry" ;;
      VELQUARIN_E2E_*NAME=*) name="$entry" ;;
      VELQUARIN_E2E_GOOD=*) good="$entry" ;;
    esac
  done
  expect_eq "repaired value" $'VELQUARIN_E2E_BAD=caf\uFFFD \uFFFD!' "$bad"
  expect_eq "repaired name" $'VELQUARIN_E2E_\uFFFDNAME=1' "$name"
  expect_eq "well-formed variable" "VELQUARIN_E2E_GOOD=ação" "$good"
  expect_no_launcher_left "ill-formed UTF-8" "$root"
}

if [[ $# -ne 1 ]] || ! declare -F "case_$1" >/dev/null; then
  echo "usage: $0 CASE; cases: $(declare -F | sed -n 's/^declare -f case_//p' | paste -sd ' ')" >&2
  exit 2
fi
for tool in xdotool xev defaults script; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done
[[ -n "${GNUSTEP_SANDBOX:-}" && -x "${VELQUARIN_E2E_PROJECTOR:-}" ]] || {
  echo "run me inside tests/support/gnustep-sandbox, with VELQUARIN_E2E_PROJECTOR" >&2
  exit 2
}
"case_$1"
finish
