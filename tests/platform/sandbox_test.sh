#!/usr/bin/env bash
# Checks tests/support/gnustep-sandbox itself: what the command sees, that its status comes back,
# and that nothing is left behind when the command ends, times out, or the wrapper is stopped.
# Usage: sandbox_test.sh PATH-TO-gnustep-sandbox
set -u
sandbox_tool="$1"
work="$(mktemp -d)"
# A sandbox that failed to end its command's children leaves them to this test to end.
end_recorded_children() {
  local record name pid
  for record in "$work"/*; do
    for name in child stray; do
      pid="$(sed -n "s/^$name=//p" "$record" 2>/dev/null)"
      [[ -n "$pid" && "$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")" == "sleep 300 " ]] &&
        kill -KILL "$pid"
    done
  done
  rm -rf -- "$work"
}
trap end_recorded_children EXIT
failures=0

check() {  # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# Run inside the sandbox: notes the sandbox, the servers' pids and background children, then waits
# (or exits at once with the status given).
cat >"$work/inner.sh" <<'EOF'
#!/usr/bin/env bash
record="$1"; status="$2"
wrapper="$(ps -o ppid= -p "$PPID" | tr -d ' ')"
{
  echo "sandbox=$GNUSTEP_SANDBOX"
  echo "xvfb=$(pgrep -P "$wrapper" -x Xvfb)"
  echo "gdnc=$(pgrep -P "$wrapper" -x gdnc)"
  sleep 300 &
  echo "child=$!"
  # One that leaves the process group, as NSTask's programs do.
  setsid sleep 300 &
  echo "stray=$!"
} >"$record.partial"
mv "$record.partial" "$record"
[[ "$status" == wait ]] && sleep 300
exit "$status"
EOF
chmod +x "$work/inner.sh"

field() { sed -n "s/^$2=//p" "$1"; }
gone() {  # no such process, or only its exit status left for a parent to collect
  local state
  state="$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)"
  [[ -z "$state" || "$state" == Z ]]
}
left_nothing() {  # left_nothing RECORD
  local record="$1" ok=0
  [[ -n "$(field "$record" sandbox)" && ! -e "$(field "$record" sandbox)" ]] || ok=1
  for name in xvfb gdnc child stray; do
    local pid
    pid="$(field "$record" "$name")"
    [[ -n "$pid" ]] && gone "$pid" || { echo "  $name ($pid) still there"; ok=1; }
  done
  return "$ok"
}

# The environment of the command.
"$sandbox_tool" -- bash -c '
  set -e
  for v in HOME TMP TEMP TMPDIR GNUSTEP_CONFIG_FILE; do
    [[ "${!v}" == "$GNUSTEP_SANDBOX"/* ]] || { echo "$v=${!v} is outside"; exit 1; }
  done
  grep "^GNUSTEP_USER_" "$GNUSTEP_CONFIG_FILE" | cut -d= -f2- | while read -r path; do
    [[ "$path" == "$GNUSTEP_SANDBOX"/* ]] || { echo "user entry $path is outside"; exit 1; }
  done
  [[ $(grep -c "^GNUSTEP_USER_DEFAULTS_DIR=" "$GNUSTEP_CONFIG_FILE") == 1 ]]
  xdpyinfo >/dev/null 2>&1 || xdotool getmouselocation >/dev/null
  read -r line; [[ "$line" == "from stdin" ]]
' <<<"from stdin"
check "the command sees a private display, home, temporary and GNUstep directories, and stdin" \
  test $? -eq 0

# Its own status comes back, and an ordinary end leaves nothing behind.
"$sandbox_tool" -- "$work/inner.sh" "$work/normal" 7
check "the command's exit status is returned" test $? -eq 7
check "an ordinary end leaves no server, child (in its group or not) or directory" left_nothing "$work/normal"

# The time limit kills the command with what it started.
start=$SECONDS
"$sandbox_tool" --timeout 2 -- "$work/inner.sh" "$work/timeout" wait 2>/dev/null
status=$?
check "a command past its time limit ends with 137" test "$status" -eq 137
check "the time limit is kept (generously)" test $((SECONDS - start)) -lt 60
check "a timeout leaves no server, child or directory" left_nothing "$work/timeout"

# Stopping the wrapper stops everything too.
"$sandbox_tool" -- "$work/inner.sh" "$work/stopped" wait &
wrapper=$!
for _ in $(seq 200); do [[ -e "$work/stopped" ]] && break; sleep 0.05; done
kill -TERM "$wrapper"
wait "$wrapper"
check "a stopped wrapper ends with 143" test $? -eq 143
check "a stopped wrapper leaves no server, child or directory" left_nothing "$work/stopped"

# Bad use is refused before anything starts.
"$sandbox_tool" --timeout soon -- true 2>/dev/null
check "a malformed time limit is refused with 125" test $? -eq 125
"$sandbox_tool" 2>/dev/null
check "a missing command is refused with 125" test $? -eq 125

exit $((failures > 0))
