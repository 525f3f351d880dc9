#!/usr/bin/env bash
# End-to-end cases of the built launcher: launcher_e2e.bash CASE. CTest runs each case in a
# gnustep-sandbox of its own; every case starts the real bundle from a temporary R/F/.
# The cases are called by name (case_NAME), which shellcheck cannot see.
# shellcheck disable=SC2317
# shellcheck source=e2e_lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.bash"

readonly S="$VELQUARIN_SERVICE_DOMAIN"
readonly GAME="https://$S/spacemap/preloader.swf"

# A link to the plain game address, which every case below may use as a known good link.
readonly GAME_LINK="velquarin-local://launch?target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf"

# Started without a link, the launcher waits two seconds for one and leaves.
case_no_argument() {
  local root record
  root="$(make_layout)" && record="$root/record"
  add_projector "$root/player/Flash Player.app"
  run_launcher "$root" "$record"
  expect_eq "exit status" 0 "$launcher_status"
  ((launcher_ms >= 1500)) || fail "ended $launcher_ms ms after start, before the idle timeout"
  ((launcher_ms < 15000)) || fail "still running $launcher_ms ms after start"
  expect_eq "windows shown" 0 "$windows_mapped"
  expect_nothing_started "no argument" "$record"
  expect_no_launcher_left "no argument" "$root"
}

# A rejected link ends the launcher at once and silently, with a projector at hand that a wrongly
# accepted link would start.
case_rejected_link() {
  local root link n=0
  root="$(make_layout)"
  add_projector "$root/player/Flash Player.app"
  local links=(
    "velquarin-local://launch?target=http%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf"
    "$GAME_LINK&target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf"
    "velquarin-local://elsewhere?target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf"
    "velquarin-local://launch?target=https%3A%2F%2Fevil.example%2Fspacemap%2Fpreloader.swf"
    "$GAME"
    ""
  )
  for link in "${links[@]}"; do
    n=$((n + 1))
    run_launcher "$root" "$root/record.$n" "$link"
    expect_eq "exit status for [$link]" 0 "$launcher_status"
    ((launcher_ms < 1500)) || fail "[$link]: ended only $launcher_ms ms after start"
    expect_eq "windows shown for [$link]" 0 "$windows_mapped"
    expect_nothing_started "[$link]" "$root/record.$n"
  done
  expect_no_launcher_left "rejected links" "$root"
}

# An accepted link starts the bundled projector through the open tool with the target value as it
# was decoded once from the link, its own query, escapes and fragment included, and shows nothing.
case_accepted_link() {
  local root projector n=0
  root="$(make_layout)"
  projector="$root/player/Flash Player.app"
  add_projector "$projector"
  local cases=(
    "velquarin-local://launch?target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf%3Flang%3Dpt-BR%26sid%3Da%252Bb%253D%26x%3D%252541"
    "$GAME?lang=pt-BR&sid=a%2Bb%3D&x=%2541"
    "velquarin-local://launch?target=http%3A%2F%2Flocalhost%3A81%2Fspacemap%2Fpreloader.swf%23start"
    "http://localhost:81/spacemap/preloader.swf#start"
  )
  local i
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    n=$((n + 1))
    run_launcher "$root" "$root/record.$n" "${cases[i]}"
    expect_eq "exit status for [${cases[i]}]" 0 "$launcher_status"
    # The open tool exits at once; the launcher waits for that, not for its ten-second limit.
    ((launcher_ms < 5000)) || fail "[${cases[i]}]: ended only $launcher_ms ms after start"
    expect_eq "windows shown for [${cases[i]}]" 0 "$windows_mapped"
    expect_started "[${cases[i]}]" "$root/record.$n" "$projector" "${cases[i + 1]}"
  done
  expect_no_launcher_left "accepted links" "$root"
}

# Only the first command-line argument is a link; the rest are ignored, good links included.
case_extra_arguments() {
  local root projector
  root="$(make_layout)"
  projector="$root/player/Flash Player.app"
  add_projector "$projector"

  run_launcher "$root" "$root/record.1" "$GAME_LINK%3Frun%3Dfirst" "$GAME_LINK%3Frun%3Dsecond" extra
  expect_eq "exit status" 0 "$launcher_status"
  expect_started "good links" "$root/record.1" "$projector" "$GAME?run=first"

  run_launcher "$root" "$root/record.2" "velquarin-local://launch" "$GAME_LINK"
  expect_eq "exit status" 0 "$launcher_status"
  ((launcher_ms < 1500)) || fail "a rejected first link ended only $launcher_ms ms after start"
  expect_eq "windows shown" 0 "$windows_mapped"
  expect_nothing_started "a rejected first link before a good one" "$root/record.2"
  expect_no_launcher_left "extra arguments" "$root"
}

# Switches the system puts on the command line are not links: a lone "-psn_…" and "-Name value"
# pairs, which GNUstep reads as defaults just as macOS does. A switch's value is never the link.
case_system_switches() {
  local root projector
  root="$(make_layout)"
  projector="$root/player/Flash Player.app"
  add_projector "$projector"

  run_launcher "$root" "$root/record.1" -psn_0_42 "$GAME_LINK"
  expect_eq "exit status after -psn" 0 "$launcher_status"
  expect_started "after -psn" "$root/record.1" "$projector" "$GAME"

  run_launcher "$root" "$root/record.2" -ApplePersistenceIgnoreState YES "$GAME_LINK" extra
  expect_eq "exit status after a -Name value pair" 0 "$launcher_status"
  expect_started "after a -Name value pair" "$root/record.2" "$projector" "$GAME"

  run_launcher "$root" "$root/record.3" -NSDocumentRevisionsDebugMode "$GAME_LINK"
  expect_eq "exit status with the link as a switch's value" 0 "$launcher_status"
  ((launcher_ms >= 1500)) || fail "with only switches it ended $launcher_ms ms after start"
  expect_nothing_started "the link as a switch's value" "$root/record.3"
  expect_no_launcher_left "system switches" "$root"
}

# When the open tool itself fails (Launch Services refusing the projector), the box says so in
# Portuguese by the tool's error code, with the last line that it wrote on its standard error as
# the details, offers another pick, and the launcher ends once it is dismissed.
case_open_tool_fails() {
  local root projector record failure alert
  root="$(make_layout)" && record="$root/record"
  projector="$root/player/Flash Player.app"
  add_projector "$projector"
  failure="LSOpenURLsWithRole() failed with error -10810 for the file $projector."

  VELQUARIN_OPEN_FAILURE="$failure" start_launcher "$root" "$record" "$GAME_LINK"
  alert="$(wait_for_window "$ALERT_TITLE")" || {
    fail "no message box after the open tool failed; visible: $(visible_window_titles | paste -sd '|')"
    abandon_launcher
    finish
  }
  capture_window "$alert" "$root/shown.png" || fail "the message box could not be captured"
  kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher did not wait for the alert"
  # Return would choose "Escolher outro…" and bring the picker; Escape is the box's "OK".
  xdotool windowfocus --sync "$alert" key Escape
  wait_launcher
  expect_eq "exit status" 0 "$launcher_status"
  expect_eq "windows shown" 1 "$windows_mapped"
  expect_started "failing open tool" "$record" "$projector" "$GAME"
  expect_no_launcher_left "failing open tool" "$root"

  # The box drawn with the expected texts matches pixel for pixel; one with the line that the tool
  # wrote first does not, so the comparison does see the text.
  local message="Não foi possível abrir o Flash Player"
  local refused="O macOS recusou abrir o Flash Player. Clique no link do jogo de novo; se não abrir, reinicie o Mac ou escolha outra cópia do Flash Player."
  local buttons=(0 1 "Escolher outro…" "OK")
  if expected_alert "$message" "$refused"$'\n\n'"Detalhes: $failure" "$root/expected.png" "${buttons[@]}" &&
    expected_alert "$message" "$refused"$'\n\n'"Detalhes: recording-open-tool: failing as asked" \
      "$root/first-line.png" "${buttons[@]}"; then
    same_image "$root/shown.png" "$root/expected.png" ||
      fail "the message box does not show [$message] with [$failure]"
    same_image "$root/expected.png" "$root/first-line.png" &&
      fail "boxes with different texts look alike: the comparison cannot tell"
  else
    fail "the platform probe did not draw the expected message box"
  fi
}

# The remembered projector comes before the bundled one; one that is gone is passed over silently
# and stays stored.
case_remembered_projector() {
  local root remembered gone
  root="$(make_layout)"
  add_projector "$root/player/Flash Player.app"
  remembered="$root/my apps/Custom Player.app"
  add_projector "$remembered"

  remember_projector "$remembered"
  run_launcher "$root" "$root/record.1" "$GAME_LINK"
  expect_eq "windows shown" 0 "$windows_mapped"
  expect_started "remembered projector" "$root/record.1" "$remembered" "$GAME"

  gone="$root/gone/Old Player.app"
  remember_projector "$gone"
  run_launcher "$root" "$root/record.2" "$GAME_LINK"
  expect_eq "windows shown" 0 "$windows_mapped"
  expect_started "remembered projector gone" "$root/record.2" "$root/player/Flash Player.app" "$GAME"
  expect_eq "stored projector after a run that passed it over" "$gone" "$(stored_projector)"
  expect_no_launcher_left "remembered projector" "$root"
}

# Ends a launcher that a case gave up on; a modal panel ignores SIGTERM.
abandon_launcher() {
  pkill -KILL -P "$launcher_pid"
  wait_launcher
}

# Without any projector the picker asks; cancelled, the launcher says so, stores nothing, starts
# nothing, and ends once the message is dismissed.
case_picker_cancelled() {
  skip_if_system_projector
  local root record picker alert
  root="$(make_layout)" && record="$root/record"
  start_launcher "$root" "$record" "$GAME_LINK"
  picker="$(wait_for_window "$PICKER_TITLE")" || {
    fail "no window titled \"$PICKER_TITLE\" appeared"
    abandon_launcher
    finish
  }
  xdotool windowfocus --sync "$picker" key Escape
  alert="$(wait_for_window "$ALERT_TITLE")" || {
    fail "no message box after the picker was cancelled; visible: $(visible_window_titles | paste -sd '|')"
    abandon_launcher
    finish
  }
  visible_window_titles | grep -qxF "$PICKER_TITLE" && fail "the picker is still shown with the alert"
  kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher did not wait for the alert"
  # Return would choose "Escolher…" and bring the picker back; Escape is the box's "OK".
  xdotool windowfocus --sync "$alert" key Escape
  wait_launcher
  expect_eq "exit status" 0 "$launcher_status"
  local stored
  stored="$(stored_projector)" && fail "a cancelled pick stored [$stored]"
  expect_nothing_started "cancelled pick" "$record"
  expect_no_launcher_left "cancelled pick" "$root"
}

# Picks the entry at the top of the picker's last browser column, in GNUstep's panel layout at its
# default size. Typing the entry's own name does not work: the panel's completion opens an
# application folder as soon as the name is unique, and the field loses what was typed.
click_first_entry_of_last_column() {
  local window="$1" X Y WIDTH
  # shellcheck disable=SC2034 # HEIGHT, SCREEN and WINDOW come along
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH * 81 / 100)) $((Y + 127))
  sleep 0.2
  # A click without a pause between press and release does not select the cell.
  xdotool mousedown 1
  sleep 0.2
  xdotool mouseup 1
}

# Confirms the first entry of FOLDER in the picker: typing a folder's path with a slash opens it in
# the panel's browser.
pick_first_entry_in() { # PICKER FOLDER
  xdotool windowfocus --sync "$1" type "$2"
  sleep 0.5
  click_first_entry_of_last_column "$1"
  sleep 0.3
  xdotool key Return
}

# A confirmed pick is started at once and stored; the next run uses it without asking.
case_picked_projector() {
  skip_if_system_projector
  local root picked picker
  root="$(make_layout)"
  picked="$root/picked/Meu Projector.app"
  add_projector "$picked"

  start_launcher "$root" "$root/record.1" "$GAME_LINK"
  picker="$(wait_for_window "$PICKER_TITLE")" || {
    fail "no window titled \"$PICKER_TITLE\" appeared"
    abandon_launcher
    finish
  }
  pick_first_entry_in "$picker" "$root/picked/"
  wait_launcher
  expect_eq "exit status" 0 "$launcher_status"
  expect_started "picked projector" "$root/record.1" "$picked" "$GAME"
  expect_eq "stored projector" "$picked" "$(stored_projector)"

  run_launcher "$root" "$root/record.2" "$GAME_LINK"
  expect_eq "exit status of the next run" 0 "$launcher_status"
  expect_eq "windows shown in the next run" 0 "$windows_mapped"
  expect_started "next run" "$root/record.2" "$picked" "$GAME"
  expect_no_launcher_left "picked projector" "$root"
}

# Neither the launcher's own bundle (known by its identifier, whatever its name) nor a folder that
# is no application is started when remembered: each is passed over, and stays remembered.
case_refused_candidates() {
  local root projector candidate n=0
  root="$(make_layout)"
  projector="$root/player/Flash Player.app"
  add_projector "$projector"
  # GNUstep reads the launcher's identifier from its own layout; the macOS one is given beside it.
  add_projector "$root/F/$APP_NAME.app" "$VELQUARIN_E2E_IDENTIFIER"
  cp -R "$root/F/$APP_NAME.app" "$root/Renamed.app"
  mkdir -p "$root/plain folder" "$root/Empty.app"
  for candidate in "$root/F/$APP_NAME.app" "$root/Renamed.app" "$root/plain folder" "$root/Empty.app"; do
    n=$((n + 1))
    remember_projector "$candidate"
    run_launcher "$root" "$root/record.$n" "$GAME_LINK"
    expect_eq "windows shown with [$candidate] remembered" 0 "$windows_mapped"
    expect_started "[$candidate] passed over" "$root/record.$n" "$projector" "$GAME"
    expect_eq "stored projector" "$candidate" "$(stored_projector)"
  done
  expect_no_launcher_left "refused candidates" "$root"
}

# Launch Services never passes an argument starting with "--", so the options are answered on
# standard output whatever it is: here a pipe, with no terminal anywhere.
case_options_to_a_pipe() {
  local root launcher out status
  root="$(make_layout)"
  launcher="$root/F/$APP_NAME.app/$APP_NAME"
  out="$(timeout -s KILL "$RUN_LIMIT" "$launcher" --version </dev/null | cat)"
  [[ "$out" == "$APP_NAME "* || "$out" == *" "[0-9]* ]] || fail "--version printed [$out]"
  out="$(timeout -s KILL "$RUN_LIMIT" "$launcher" --check-link "$GAME_LINK" </dev/null | cat)"
  expect_eq "--check-link of a good link" "aceito: $GAME" "$out"
  out="$(timeout -s KILL "$RUN_LIMIT" "$launcher" --check-link "velquarin-local://launch" </dev/null | cat
    exit "${PIPESTATUS[0]}")"
  status=$?
  expect_eq "exit status of --check-link with a refused link" 1 "$status"
  [[ "$out" == "recusado: "* ]] || fail "--check-link of a refused link printed [$out]"
  out="$(timeout -s KILL "$RUN_LIMIT" "$launcher" --help </dev/null | cat)"
  [[ "$out" == *"--choose-projector"*"--forget-projector"* ]] || fail "--help printed [$out]"
  out="$(timeout -s KILL "$RUN_LIMIT" "$launcher" --no-such-option </dev/null | cat
    exit "${PIPESTATUS[0]}")"
  expect_eq "exit status of an unknown option" 2 "$?"
  expect_no_launcher_left "options" "$root"
}

# A and B alike but for the button column: GNUstep draws the button of a box shown before the event
# loop (as an option's is) otherwise than the platform probe's, shown inside it.
same_texts() { # A B
  local a="${1%.png}.texts.png" b="${2%.png}.texts.png"
  convert "$1" -gravity West -crop -90+0 +repage "$a" && convert "$2" -gravity West -crop -90+0 +repage "$b" &&
    same_image "$a" "$b"
}

# The chooser bundle beside the launcher's folder, as in the disk image: it runs the launcher with
# --choose-projector, whose picker's pick is stored in the launcher's own settings and named by the
# answer box; nothing starts. Alone, without the launcher beside it, it says so.
case_chooser_bundle() {
  skip_if_system_projector
  local root chooser picked picker alert stored
  root="$(make_layout)"
  mkdir -p "$root/Launcher" && mv "$root/F/$APP_NAME.app" "$root/Launcher/"
  chooser="$root/$CHOOSER_NAME.app"
  cp -R "$VELQUARIN_E2E_CHOOSER" "$chooser"
  picked="$root/picked/Meu Projector.app"
  add_projector "$picked"

  start_program "$root/record" "$chooser/$CHOOSER_NAME"
  picker="$(wait_for_window "$PICKER_TITLE")" || {
    fail "no window titled \"$PICKER_TITLE\" appeared"
    abandon_launcher
    finish
  }
  pick_first_entry_in "$picker" "$root/picked/"
  alert="$(wait_for_window "$ALERT_TITLE")" || {
    fail "no answer box after the pick; visible: $(visible_window_titles | paste -sd '|')"
    abandon_launcher
    finish
  }
  capture_window "$alert" "$root/shown.png" || fail "the answer box could not be captured"
  xdotool windowfocus --sync "$alert" key Return
  wait_launcher
  expect_eq "exit status" 0 "$launcher_status"
  expect_eq "stored projector" "$picked" "$(stored_projector)"
  expect_nothing_started "the chooser" "$root/record"
  local message="Flash Player escolhido"
  if expected_alert "$message" "Os próximos jogos serão abertos com $picked." "$root/expected.png" &&
    expected_alert "$message" "Os próximos jogos serão abertos com $root/other.app." \
      "$root/other.png"; then
    same_texts "$root/shown.png" "$root/expected.png" ||
      fail "the answer box does not name $picked"
    same_texts "$root/expected.png" "$root/other.png" &&
      fail "boxes with different texts look alike: the comparison cannot tell"
  else
    fail "the platform probe did not draw the expected answer box"
  fi

  # Moved out of the folder, it has no launcher to run.
  mv "$chooser" "$root/picked/"
  start_program "$root/record" "$root/picked/$CHOOSER_NAME.app/$CHOOSER_NAME"
  alert="$(wait_for_window "$ALERT_TITLE")" || fail "no box from a chooser without the launcher"
  [[ -n "$alert" ]] && xdotool windowfocus --sync "$alert" key Return
  wait_launcher
  expect_eq "exit status of a chooser without the launcher" 1 "$launcher_status"
  expect_eq "stored projector after it" "$picked" "$(stored_projector)"
  pgrep -f -- "$root/" >/dev/null && fail "the chooser or its launcher still runs"
  return 0
}

# A refused link leaves its rule's name in the user's log, never the link; the log is the user's
# alone.
case_refusal_log() {
  local root log mode
  root="$(make_layout)"
  log="$HOME/Library/Logs/Velquarin/launcher.log"
  run_launcher "$root" "$root/record" \
    "velquarin-local://launch?target=https%3A%2F%2Fevil.example%2Fspacemap%2Fpreloader.swf%3Fsid%3Dsecret"
  expect_eq "windows shown" 0 "$windows_mapped"
  [[ -f "$log" ]] || { fail "no log at $log"; finish; }
  grep -q ' link recusado: target-host$' "$log" || fail "the log holds [$(cat "$log")]"
  grep -q 'secret\|evil' "$log" && fail "the log holds the link: [$(cat "$log")]"
  mode="$(stat -c %a "$log")"
  expect_eq "the log's mode" 600 "$mode"
  expect_no_launcher_left "refusal log" "$root"
}

if [[ $# -ne 1 ]] || ! declare -F "case_$1" >/dev/null; then
  echo "usage: $0 CASE; cases: $(declare -F | sed -n 's/^declare -f case_//p' | paste -sd ' ')" >&2
  exit 2
fi
for tool in xdotool xev defaults import compare convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done
[[ -n "${GNUSTEP_SANDBOX:-}" ]] || { echo "run me inside tests/support/gnustep-sandbox" >&2; exit 2; }
"case_$1"
finish
