#!/usr/bin/env bash
# debian_11_cases.bash DEB ROOT OUTER_NAMESPACE: run by tests/linux/debian_11_test.bash in a mount
# namespace of its own (not OUTER_NAMESPACE) and a desktop sandbox with a display. Lays an overlay
# over the Debian 11 userland ROOT, installs DEB there with dpkg (its dependencies must be met by
# Debian 11's packages) and runs the installed launcher with chroot, /proc mounted, with nothing
# of this environment but what each case gives it:
# - the options print what they print here, and exit as they do here (--version, --help,
#   --check-link on an accepted and a refused link);
# - crti's _init and every constructor of the launcher run exactly once before main (counted with
#   gdb), on Debian 11 and here;
# - an accepted link starts the projector at the first bundled place with exactly the target; a
#   refused one starts nothing and says nothing;
# - without a display and without a projector, the box's texts go to standard error, status 1;
# - on the display, with Debian 11's GTK: the picker and then the box "Flash Player não
#   encontrado", found with xdotool and closed.
# No run may end on a signal.
set -uo pipefail
deb="$1" root="$2"
here="$(cd "$(dirname "$0")" && pwd)"
# The overlay and the mounts below would otherwise be the machine's.
[[ "$(readlink /proc/self/ns/mnt)" != "$3" ]] || {
  echo "debian_11_cases.bash: runs only in a mount namespace of its own (debian_11_test.bash)" >&2
  exit 1
}

failures=0
fail() {
  echo "debian_11_test: FAIL: $*" >&2
  failures=$((failures + 1))
}
give_up() {
  echo "debian_11_test: FAIL: $*" >&2
  exit 1
}
expect_eq() { [[ "$2" == "$3" ]] || fail "$1: expected [$2], got [$3]"; }

# Inside the sandbox's own temporary folder, removed with it.
work="$(mktemp -d)"
merged="$work/debian-11"
mkdir -p "$work/upper" "$work/scratch" "$merged" "$work/homes"
mount -t overlay overlay -o "lowerdir=$root,upperdir=$work/upper,workdir=$work/scratch" "$merged" ||
  give_up "cannot lay an overlay over $root"
mount -t proc proc "$merged/proc" || give_up "cannot mount /proc in the userland"
mkdir -p "$merged/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$merged/tmp/.X11-unix" || give_up "cannot give the userland the display's socket folder"

# Run with PATH=/usr/bin:/bin, which has no chroot.
chroot="$(command -v chroot)" || give_up "no chroot here"
in_root() { env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$chroot" "$merged" "$@"; }
# shellcheck disable=SC2016 # dpkg-query's own format
glibc="$(in_root dpkg-query -W -f '${Version}' libc6)" gtk="$(in_root dpkg-query -W -f '${Version}' libgtk-3-0)"
[[ "$glibc" == 2.31-* ]] || give_up "the userland's glibc is [$glibc], not 2.31"

cp "$deb" "$merged/tmp/launcher.deb"
in_root dpkg -i /tmp/launcher.deb >"$work/dpkg.log" 2>&1 ||
  give_up "the package does not install on Debian 11: $(cat "$work/dpkg.log")"
installed="/usr/lib/velquarin/launcher/velquarin-launcher"
# The same file unpacked here, for what the options print on this machine.
dpkg-deb -x "$deb" "$work/host" || give_up "cannot unpack $deb"

# launch WHERE NAME [VARIABLE=VALUE...] -- ARGUMENT...: the launcher installed on Debian 11 (WHERE
# debian-11, through /usr/bin) or the same file here (host), with a home of the case's own and
# PATH and LANG; its output in $work/WHERE.NAME.out and .err, its exit status in $status.
launch() {
  local where="$1" name="$2" variables=() program home
  shift 2
  while [[ "$1" != -- ]]; do
    variables+=("$1")
    shift
  done
  shift
  if [[ "$where" == debian-11 ]]; then
    program=("$chroot" "$merged" /usr/bin/velquarin-launcher)
    home="/home/$name"
    mkdir -p "$merged$home"
  else
    program=("$work/host/usr/bin/velquarin-launcher")
    home="$work/homes/$name"
    mkdir -p "$home"
  fi
  env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$home" "${variables[@]}" \
    timeout -s KILL 30 "${program[@]}" "$@" >"$work/$where.$name.out" 2>"$work/$where.$name.err"
  status=$?
  if ((status == 137)); then
    fail "$where $name: killed, at the 30 s limit or by SIGKILL"
  elif ((status >= 128)); then
    fail "$where $name: ended by signal $((status - 128))"
  fi
}
output() { cat "$work/$1.out"; }
errors() { cat "$work/$1.err"; }

domain="${VELQUARIN_SERVICE_DOMAIN:-sorvanta.com.br}"
version="$(dpkg-deb -f "$deb" Version)"
target="https://$domain/spacemap/preloader.swf?a=1&b=%41"
link="velquarin-local://launch?target=https%3A%2F%2F$domain%2Fspacemap%2Fpreloader.swf%3Fa%3D1%26b%3D%2541"
refused="velquarin-local://launch?target=https%3A%2F%2Fexample.com%2Fspacemap%2Fpreloader.swf"

# --- The options: what they print on Debian 11 is what they print here --------------------------
# arguments (split at blanks)|exit status|what the first line of standard output holds
options=(
  "--version|0| ${version%-*}"
  "--help|0|Uso: velquarin-launcher LINK"
  "--check-link $link|0|aceito: $target"
  "--check-link $refused|1|recusado: "
)
for index in "${!options[@]}"; do
  IFS='|' read -r arguments expected_status expected_part <<<"${options[$index]}"
  read -ra arguments <<<"$arguments"
  launch host "option$index" -- "${arguments[@]}"
  host_status=$status
  launch debian-11 "option$index" -- "${arguments[@]}"
  what="${arguments[*]}"
  expect_eq "$what: exit status" "$expected_status" "$status"
  expect_eq "$what: exit status here" "$expected_status" "$host_status"
  first="$(head -n 1 "$work/debian-11.option$index.out")"
  [[ "$first" == *"$expected_part"* ]] || fail "$what: printed [$first], without [$expected_part]"
  expect_eq "$what: what it printed, against here" "$(output "host.option$index")" "$(output "debian-11.option$index")"
  expect_eq "$what: standard error" "" "$(errors "debian-11.option$index")"
done

# --- The start-up functions: each once, on Debian 11's C library and on this machine's ----------
# startup_calls WHERE FILE COMMAND...: the launcher's FILE run by COMMAND --version under gdb.
startup_calls() {
  local where="$1" file="$2" report="$work/$1.startup-calls"
  shift 2
  COUNT_PROGRAM="$file" COUNT_REPORT="$report" gdb -q -batch -nx -x "$here/count_startup_calls.py" \
    --args env -i PATH=/usr/bin:/bin HOME=/ "$@" --version >"$work/$where.gdb.log" 2>&1
  [[ -s "$report" ]] || {
    fail "$where: gdb counted no start-up calls: $(tail -n 20 "$work/$where.gdb.log")"
    return
  }
  local calls
  calls="$(grep -c '^call ' "$report")"
  # crti's _init and at least one constructor (the C++ library's own, even without one of ours).
  ((calls >= 2)) || fail "$where: only $calls start-up function(s) found: $(cat "$report")"
  local offset count
  while read -r _ offset count; do
    fail "$where: the start-up function at $offset ran $count times, not once"
  done < <(grep '^call ' "$report" | grep -v ' 1$')
  expect_eq "$where: the run under gdb" "exit 0" "$(tail -n 1 "$report")"
}
startup_calls debian-11 "$merged$installed" "$chroot" "$merged" "$installed"
startup_calls host "$work/host$installed" "$work/host$installed"

# --- Links --------------------------------------------------------------------------------------
player="$merged/usr/lib/velquarin/player/flashplayer"
mkdir -p "$(dirname "$player")"
# shellcheck disable=SC2016 # expanded by the stand-in projector
printf '#!/bin/sh\nprintf "%%s\\n" "$#" "$@" >"$HOME/started"\n' >"$player"
chmod 755 "$player"

launch debian-11 accepted -- "$link"
expect_eq "an accepted link: exit status" 0 "$status"
expect_eq "an accepted link: what the projector was given" "1"$'\n'"$target" \
  "$(cat "$merged/home/accepted/started" 2>/dev/null)"
expect_eq "an accepted link: output" "" "$(output debian-11.accepted)$(errors debian-11.accepted)"

launch debian-11 refused -- "$refused"
expect_eq "a refused link: exit status" 0 "$status"
[[ -e "$merged/home/refused/started" ]] && fail "a refused link started the projector"
expect_eq "a refused link: output" "" "$(output debian-11.refused)$(errors debian-11.refused)"

# --- No projector, no display: the box on standard error ----------------------------------------
rm -f "$player"
launch debian-11 no-display -- "$link"
expect_eq "no display: exit status" 1 "$status"
expect_eq "no display: standard error" "Flash Player não encontrado
Instale ou localize o Adobe Flash Player Projector e tente abrir o jogo novamente. \
Ele pode ficar em /usr/lib/velquarin/player/flashplayer, ou você pode escolher onde ele está." \
  "$(errors debian-11.no-display)"
expect_eq "no display: standard output" "" "$(output debian-11.no-display)"

# --- No projector, on the display: Debian 11's GTK shows the picker, then the box ---------------
# running PID: the process has not ended (a child not yet waited for is a zombie, which kill -0
# still finds).
running() {
  local state
  state="$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)"
  [[ -n "$state" && "$state" != Z ]]
}
# window_of PID TITLE: the process's visible window of that title, once it is up.
window_of() {
  local id
  for _ in $(seq 150); do
    id="$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n 1)"
    [[ -n "$id" ]] && echo "$id" && return 0
    running "$1" || return 1
    sleep 0.1
  done
  return 1
}
visible_windows() { xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | paste -sd '|'; }

gui_case() {
  mkdir -p "$merged/home/gui"
  # As a desktop session has them: settings that need no session bus, no accessibility bus.
  env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME=/home/gui DISPLAY="$DISPLAY" GSETTINGS_BACKEND=memory \
    NO_AT_BRIDGE=1 "$chroot" "$merged" /usr/bin/velquarin-launcher "$link" \
    >"$work/debian-11.gui.out" 2>"$work/debian-11.gui.err" &
  local pid=$! picker box library
  picker="$(window_of "$pid" "Selecione seu Flash Player Projector")" || {
    fail "on the display: no picker; visible: $(visible_windows); standard error: $(errors debian-11.gui)"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    return
  }
  # The GTK that drew it is the userland's.
  library="$(awk '$NF ~ /\/libgtk-3\.so\.0/ { print $NF; exit }' "/proc/$pid/maps")"
  [[ "$library" == "$merged/"* ]] || fail "on the display: the launcher's GTK is [$library], not Debian 11's"
  xdotool windowfocus --sync "$picker" key Escape
  box="$(window_of "$pid" "Velquarin")" || {
    fail "on the display: no box after the picker was cancelled; visible: $(visible_windows)"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    return
  }
  xdotool windowfocus --sync "$box" key Escape
  for _ in $(seq 100); do
    running "$pid" || break
    sleep 0.1
  done
  if running "$pid"; then
    fail "on the display: the launcher still runs 10 s after the box was closed"
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid"
  local status=$?
  ((status < 128)) || fail "on the display: ended by signal $((status - 128))"
  expect_eq "on the display: exit status" 0 "$status"
}
gui_case

if ((failures > 0)); then
  echo "debian_11_test: $failures check(s) failed on Debian 11 (glibc $glibc, GTK $gtk)" >&2
  exit 1
fi
echo "debian_11_test: the launcher as packed installs and runs on Debian 11 (glibc $glibc, GTK $gtk)"
