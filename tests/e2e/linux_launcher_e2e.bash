#!/usr/bin/env bash
# End-to-end cases of the native Linux launcher: linux_launcher_e2e.bash CASE. CTest runs each case
# in a tests/support/desktop-sandbox of its own (a private home, no session bus; the gui_* cases
# and xdg_open with a private X display, the others with none). Every case installs the build with
# `cmake --install` into a temporary prefix and starts the installed launcher the way the desktop
# does, through the Exec line of the installed entry, with recording_projector.cpp where the
# launcher looks for a projector.
# The cases are called by name (case_NAME), which shellcheck cannot see.
# shellcheck disable=SC2317
# shellcheck source=e2e_lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.bash"

readonly S="$VELQUARIN_SERVICE_DOMAIN"
readonly GAME="https://$S/spacemap/preloader.swf"
readonly GAME_LINK="velquarin-local://launch?target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf"
readonly BOX_TITLE="Velquarin"
readonly CANNOT_OPEN="Não foi possível abrir o Flash Player"
readonly NOT_FOUND="Flash Player não encontrado"
readonly NOT_FOUND_ADVICE="Instale ou localize o Adobe Flash Player Projector e tente abrir o jogo novamente."
readonly NOT_RUNNABLE="O arquivo escolhido não pode ser executado."
readonly ALLOW_QUESTION="Deseja permitir que ~/Downloads/flashplayer seja executado como programa?"
readonly CONF="$HOME/.config/velquarin/launcher.conf"
readonly LOG="$HOME/.local/state/velquarin/projector.log"
readonly LAUNCHER_LOG="$HOME/.local/state/velquarin/launcher.log"
readonly LOG_PLACE="O registro do Flash Player está em ~/.local/state/velquarin/projector.log."
readonly EXTRACTED="$HOME/.local/share/velquarin/player/flashplayer"
# Libraries that have no business in the launcher while it starts a projector.
readonly GUI_LIBRARIES='gtk|gdk|glib|gobject|gio|cairo|pango|X11|xcb|wayland|objc|gnustep'

# Projectors a case started and left running; ended by pid when the case ends.
lingering=()
end_lingering() {
  local pid
  for pid in "${lingering[@]}"; do kill -KILL "$pid" 2>/dev/null; done
}
trap end_lingering EXIT

# install_launcher PREFIX: `cmake --install` of the build into PREFIX, its manifest kept as
# $DESKTOP_SANDBOX/install_manifest.txt; sets program to what the installed entry's Exec line
# runs, read as the Desktop Entry rules say.
install_launcher() {
  prefix="$1"
  # Every install writes the build's one manifest: cases running at once take turns, so that each
  # keeps its own.
  local installed=0
  {
    flock 9
    cmake --install "$VELQUARIN_E2E_BUILD_DIR" --prefix "$prefix" >/dev/null &&
      cp "$VELQUARIN_E2E_BUILD_DIR/install_manifest.txt" "$DESKTOP_SANDBOX/install_manifest.txt" &&
      installed=1
  } 9>"$VELQUARIN_E2E_BUILD_DIR/e2e-install.lock"
  ((installed)) || {
    fail "cmake --install into $prefix failed"
    finish
  }
  entry="$prefix/share/applications/velquarin-launcher.desktop"
  local exec_line
  exec_line="$(sed -n 's/^Exec=//p' "$entry")"
  [[ "$exec_line" == *" %u" ]] || { fail "Exec line [$exec_line] does not end in %u"; finish; }
  program="${exec_line% %u}"
  if [[ "$program" == \"*\" ]]; then
    # The entry's string escapes (\\ is \), then the quoting's (\X is X).
    program="${program:1:${#program}-2}"
    program="${program//\\\\/\\}"
    # shellcheck disable=SC2001 # a backslash before any character, which ${//} cannot say
    program="$(sed 's/\\\(.\)/\1/g' <<<"$program")"
  fi
  projector="$prefix/lib/velquarin/player/flashplayer"
}

# What the box that finds no projector says, for the prefix installed last.
not_found_advice() {
  echo "$NOT_FOUND_ADVICE Ele pode ficar em ${projector/#"$HOME"/\~}, ou você pode escolher onde ele está."
}

# The installed manual page names the installed files by their paths under $prefix, typeset so
# that each can be copied from it as one piece.
expect_manual_names_installed_files() {
  local page="$prefix/share/man/man1/velquarin-launcher.1.gz" text file
  text="$(MANWIDTH=1000 man -l "$page" 2>&1)" || { fail "man -l $page: $text"; return; }
  for file in lib/velquarin/launcher/velquarin-launcher lib/velquarin/launcher/velquarin-ui-gtk3.so \
    lib/velquarin/player/flashplayer bin/velquarin-launcher \
    share/applications/velquarin-launcher.desktop; do
    grep -qF -- "$prefix/$file" <<<"$text" || fail "the manual page does not name $prefix/$file"
  done
  grep -qF -e '@' -e '<prefix>' <<<"$text" && fail "the manual page names a placeholder: $text"
}

add_recording_projector() { # PATH [MODE]
  mkdir -p "$(dirname "$1")" && cp "$VELQUARIN_E2E_PROJECTOR" "$1" && chmod "${2:-755}" "$1"
}

# run_installed RECORD [NAME=VALUE...] -- [ARGS...]: runs the installed launcher in the background
# with the projector recording into RECORD (and RECORD.facts), its stderr in RECORD.err.
start_installed() {
  local record="$1"
  shift
  local assignments=()
  while (($# > 0)) && [[ "$1" != -- ]]; do
    assignments+=("$1")
    shift
  done
  shift
  launcher_started_ms=$(now_ms)
  VELQUARIN_PROJECTOR_RECORD="$record" VELQUARIN_PROJECTOR_FACTS="$record.facts" \
    env "${assignments[@]}" timeout -s KILL "$RUN_LIMIT" "$program" "$@" </dev/null \
    >"$record.out" 2>"$record.err" &
  launcher_pid=$!
}

wait_installed() {
  wait "$launcher_pid"
  launcher_status=$?
  launcher_ms=$(($(now_ms) - launcher_started_ms))
  ((launcher_status == 137)) && fail "the launcher was killed after $RUN_LIMIT s"
  return 0
}

run_installed() {
  start_installed "$@"
  wait_installed
}

declare -A facts
env_entries=()
read_facts() { # RECORD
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

# expect_projector_started WHAT RECORD PROGRAM TARGET [after-ui]: the projector ran exactly once,
# as PROGRAM, with the target as its one argument, in a session of its own with its output in the
# log, and the launcher that started it held no toolkit unless it had shown something first.
expect_projector_started() {
  local what="$1" record="$2" program="$3" target="$4" after="${5:-}"
  expect_one_start "$what" "$record" "$target" "the projector" || return
  read_facts "$record" || { fail "$what: the projector left no facts"; return; }
  expect_eq "$what: program" "$program" "${facts[program]}"
  expect_eq "$what: a session of its own" 1 "${facts[session-leader]}"
  expect_eq "$what: working folder" "$(dirname "$program")" "${facts[working-folder]}"
  expect_eq "$what: stdin" /dev/null "${facts[stdin]}"
  expect_eq "$what: stdout" "$LOG" "${facts[stdout]}"
  expect_eq "$what: stderr" "$LOG" "${facts[stderr]}"
  expect_eq "$what: open files" "0 1 2" "${facts[open-files]}"
  expect_eq "$what: ignored signals" 0000000000000000 "${facts[ignored-signals]}"
  expect_eq "$what: blocked signals" 0000000000000000 "${facts[blocked-signals]}"
  [[ "${facts[parent-libraries]}" == *libc.so* ]] ||
    fail "$what: the launcher's libraries were not seen: [${facts[parent-libraries]}]"
  if [[ "$after" != after-ui ]] && grep -qiE "$GUI_LIBRARIES" <<<"${facts[parent-libraries]// /$'\n'}"; then
    fail "$what: the launcher had a toolkit loaded: ${facts[parent-libraries]}"
  fi
}

expect_no_projector_started() { # WHAT RECORD
  expect_nothing_started "$1" "$2" "the projector"
}

# Every file in the home folder, as paths below it; folders left out.
home_files() { (cd "$HOME" && find . -type f -o -type l | sed 's|^\./||' | sort); }

# --- Without a display --------------------------------------------------------------------------

# The installed tree is the same under any prefix, and its manual page names it; its launcher
# links no toolkit. Accepted links
# start <prefix>/lib/velquarin/player/flashplayer with exactly the target, rejected ones and none
# start nothing; all end with 0 at once, and the launcher writes nothing but the projector's log.
case_installed_links() {
  install_launcher "$(mktemp -d)/install root"
  local file
  for file in lib/velquarin/launcher/velquarin-launcher lib/velquarin/launcher/velquarin-ui-gtk3.so \
    share/icons/hicolor/scalable/apps/velquarin-launcher.svg \
    share/icons/hicolor/48x48/apps/velquarin-launcher.png \
    share/icons/hicolor/256x256/apps/velquarin-launcher.png; do
    [[ -f "$prefix/$file" ]] || fail "not installed: $file"
  done
  expect_eq "bin link" ../lib/velquarin/launcher/velquarin-launcher "$(readlink "$prefix/bin/velquarin-launcher")"
  expect_eq "Exec program" "$prefix/lib/velquarin/launcher/velquarin-launcher" "$program"
  desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
  expect_manual_names_installed_files
  grep -qxF "MimeType=x-scheme-handler/velquarin-local;" "$entry" || fail "the entry claims no scheme"
  grep -qxF "NoDisplay=true" "$entry" || fail "the entry is shown in menus"
  local linked
  linked="$(ldd "$program")"
  grep -qiE "$GUI_LIBRARIES" <<<"$linked" && fail "the launcher links a toolkit: $linked"
  add_recording_projector "$projector"

  local accepted=(
    "velquarin-local://launch?target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf%3Flang%3Dpt-BR%26sid%3Da%252Bb%253D%26x%3D%252541"
    "$GAME?lang=pt-BR&sid=a%2Bb%3D&x=%2541"
    "velquarin-local://launch?target=http%3A%2F%2Flocalhost%3A81%2Fspacemap%2Fpreloader.swf%3Fq%3D%2522a%2520b%2522%3B%24(id)%23start"
    "http://localhost:81/spacemap/preloader.swf?q=%22a%20b%22;\$(id)#start"
  )
  local i n=0
  for ((i = 0; i < ${#accepted[@]}; i += 2)); do
    n=$((n + 1))
    run_installed "$HOME/accepted.$n" -- "${accepted[i]}"
    expect_eq "exit status for [${accepted[i]}]" 0 "$launcher_status"
    expect_projector_started "[${accepted[i]}]" "$HOME/accepted.$n" "$projector" "${accepted[i + 1]}"
  done
  # Through the link in bin, which names the same executable.
  program="$prefix/bin/velquarin-launcher" run_installed "$HOME/through-bin" -- "$GAME_LINK"
  expect_projector_started "through bin/" "$HOME/through-bin" "$projector" "$GAME"

  local rejected=(
    "velquarin-local://launch?target=http%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf"
    "$GAME_LINK&target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf"
    "velquarin-local://launch?target=https%3A%2F%2Fevil.example%2Fspacemap%2Fpreloader.swf"
    "$GAME_LINK"$'\xff'
    "$GAME"
    ""
  )
  local link
  n=0
  for link in "${rejected[@]}"; do
    n=$((n + 1))
    run_installed "$HOME/rejected.$n" -- "$link"
    expect_eq "exit status for [$link]" 0 "$launcher_status"
    ((launcher_ms < 1500)) || fail "[$link]: ended only $launcher_ms ms after start"
    expect_no_projector_started "[$link]" "$HOME/rejected.$n"
    [[ -s "$HOME/rejected.$n.err" ]] && fail "[$link]: said $(cat "$HOME/rejected.$n.err")"
  done
  run_installed "$HOME/no-link" --
  expect_eq "exit status without a link" 0 "$launcher_status"
  ((launcher_ms < 1500)) || fail "without a link: ended only $launcher_ms ms after start"
  expect_no_projector_started "no link" "$HOME/no-link"

  local written
  written="$(home_files | grep -v -e '^accepted\.' -e '^rejected\.' -e '^through-bin' -e '^no-link')"
  expect_eq "files the launcher wrote" \
    ".local/state/velquarin/launcher.log"$'\n'".local/state/velquarin/projector.log" "$written"
  # One line for each refused link: the time and the rule, never the link.
  expect_eq "the refusals logged" \
    "target-host target-repeated target-host link-characters link-scheme link-scheme" \
    "$(sed -n 's/^[0-9T:+-]* link recusado: //p' "$LAUNCHER_LOG" | paste -sd ' ')"
  expect_eq "lines in the launcher's log" 6 "$(wc -l <"$LAUNCHER_LOG")"
  grep -q "evil\|launch?" "$LAUNCHER_LOG" && fail "a link reached the log: $(cat "$LAUNCHER_LOG")"
}

# The installed entry as the scheme's handler: xdg-open on a link starts the projector. Without a
# desktop environment xdg-open runs the first word of Exec itself, so the path must be plain; with
# one (GNOME here: gio open) the entry's quoting is read, and a prefix with a space, a dollar sign
# and a quote works; the manual page names that prefix as it is.
case_xdg_open() {
  export XDG_CONFIG_HOME="$HOME/.config"
  local desktop plain="$HOME/.local" special
  special="$(mktemp -d)/my \$prefix \"q\""
  for desktop in X-Generic GNOME; do
    local where="$plain"
    [[ "$desktop" == GNOME ]] && where="$special"
    install_launcher "$where"
    [[ "$desktop" == GNOME ]] && expect_manual_names_installed_files
    add_recording_projector "$projector"
    # What the package's trigger (or the README's step for cmake --install) does.
    update-desktop-database "$where/share/applications" || fail "update-desktop-database failed"
    local record="$HOME/record.$desktop"
    XDG_CURRENT_DESKTOP="$desktop" XDG_DATA_HOME="$where/share" XDG_DATA_DIRS="$where/share" \
      VELQUARIN_PROJECTOR_RECORD="$record" VELQUARIN_PROJECTOR_FACTS="$record.facts" \
      timeout -s KILL "$RUN_LIMIT" xdg-open "$GAME_LINK%3Flang%3Dpt-BR%26sid%3Da%252Bb" </dev/null
    expect_eq "xdg-open's exit status on $desktop" 0 "$?"
    expect_projector_started "xdg-open on $desktop" "$record" "$projector" "$GAME?lang=pt-BR&sid=a%2Bb"
  done
}

# The remembered pick in launcher.conf comes before <prefix>/lib/velquarin/player; one that is
# gone is passed over silently and stays remembered.
case_remembered_projector() {
  install_launcher "$(mktemp -d)/prefix"
  add_recording_projector "$projector"
  local remembered="$HOME/meus jogos/outro\\projector"
  add_recording_projector "$remembered"
  mkdir -p "$(dirname "$CONF")"
  printf '# mine\nFlashProjectorPath=%s\n' "${remembered//\\/\\\\}" >"$CONF"
  run_installed "$HOME/record.1" -- "$GAME_LINK"
  expect_eq "exit status" 0 "$launcher_status"
  expect_projector_started "remembered projector" "$HOME/record.1" "$remembered" "$GAME"

  printf '# mine\nFlashProjectorPath=%s\n' "$HOME/gone/flashplayer" >"$CONF"
  run_installed "$HOME/record.2" -- "$GAME_LINK"
  expect_projector_started "remembered projector gone" "$HOME/record.2" "$projector" "$GAME"
  expect_eq "launcher.conf after a run that passed it over" \
    "# mine"$'\n'"FlashProjectorPath=$HOME/gone/flashplayer" "$(cat "$CONF")"
}

# With no display a projector that ends badly at once is reported on standard error with the last
# line of its log, and the launcher ends with 1; nothing is stored.
case_failure_without_display() {
  install_launcher "$(mktemp -d)/prefix"
  add_recording_projector "$projector"
  run_installed "$HOME/record" "VELQUARIN_PROJECTOR_FAIL=flashplayer: wrong ELF class: ELFCLASS32" \
    -- "$GAME_LINK"
  expect_eq "exit status" 1 "$launcher_status"
  expect_eq "standard error" \
    "$CANNOT_OPEN"$'\n'"flashplayer: wrong ELF class: ELFCLASS32"$'\n\n'"$LOG_PLACE" \
    "$(cat "$HOME/record.err")"
  expect_eq "the log" "flashplayer: wrong ELF class: ELFCLASS32"$'\n'$'  \t' "$(cat "$LOG")"
  [[ -e "$CONF" ]] && fail "something was stored: $(cat "$CONF")"

  # The box goes to standard error without the user-interface module, or GTK, ever loaded: the
  # loader notes every object it maps.
  rm -rf "$HOME/ld" && mkdir "$HOME/ld"
  run_installed "$HOME/record.again" "VELQUARIN_PROJECTOR_FAIL=flashplayer: wrong ELF class" \
    LD_DEBUG=files "LD_DEBUG_OUTPUT=$HOME/ld/files" -- "$GAME_LINK"
  expect_eq "exit status, the loader watching" 1 "$launcher_status"
  [[ -n "$(ls "$HOME/ld")" ]] || fail "the loader noted nothing"
  grep -l -e velquarin-ui-gtk3 -e libgtk "$HOME/ld/"* && fail "the module or GTK was loaded without a display"
  rm -rf "$HOME/ld"

  # Nothing anywhere: the picker cannot be shown, and the box says so on standard error.
  rm "$projector"
  rm -rf "$HOME/.local"
  run_installed "$HOME/record.none" -- "$GAME_LINK"
  expect_eq "exit status without a projector" 1 "$launcher_status"
  expect_eq "standard error without a projector" "$NOT_FOUND"$'\n'"$(not_found_advice)" \
    "$(cat "$HOME/record.none.err")"
  local written
  written="$(home_files | grep -v '^record')"
  expect_eq "files the launcher wrote" "" "$written"
}

# Started from a terminal, the projector runs on after the launcher has ended and after the
# terminal is gone: a terminal emulator that closes hangs up its session, and what is left of that
# session's first group is killed, as a desktop would.
case_projector_outlives_terminal() {
  install_launcher "$(mktemp -d)/prefix"
  add_recording_projector "$projector"
  local record="$HOME/record" shell_pid shell_sid terminal_pid projector_pid state
  # script(1) runs the shell in a new session on a pseudo-terminal. The command expands in that
  # shell, from the variables given to it.
  # shellcheck disable=SC2016
  LAUNCHER="$program" LINK="$GAME_LINK" SHELL_PID_FILE="$HOME/shell.pid" \
    VELQUARIN_PROJECTOR_RECORD="$record" VELQUARIN_PROJECTOR_FACTS="$record.facts" \
    VELQUARIN_PROJECTOR_LINGER=60 \
    script -qec 'echo $$ >"$SHELL_PID_FILE"; "$LAUNCHER" "$LINK"; echo "launcher $?"; sleep 60' \
    /dev/null </dev/null >"$HOME/terminal.log" 2>&1 &
  terminal_pid=$!

  read_record "$record"
  read_facts "$record" || { fail "the projector did not start"; kill -KILL "$terminal_pid"; finish; }
  projector_pid="${facts[pid]}"
  lingering+=("$projector_pid")
  # The launcher watches a projector that keeps running for about two seconds.
  for _ in $(seq 100); do
    grep -q "^launcher " "$HOME/terminal.log" && break
    sleep 0.1
  done
  grep -q "^launcher 0" "$HOME/terminal.log" ||
    fail "the launcher did not end with 0 in the terminal: $(tr -d '\r' <"$HOME/terminal.log")"
  [[ "$(process_state "$projector_pid")" =~ ^[RSD]$ ]] ||
    fail "the projector is not running after the launcher ended"

  shell_pid="$(cat "$HOME/shell.pid")"
  shell_sid="$(ps -o sid= -p "$shell_pid" | tr -d ' ')"
  [[ "$(ps -o sid= -p "$projector_pid" | tr -d ' ')" != "$shell_sid" ]] ||
    fail "the projector is in the terminal's session $shell_sid"
  kill -KILL "$terminal_pid"
  wait "$terminal_pid" 2>/dev/null
  sleep 0.5
  kill -KILL -- "-$shell_sid" 2>/dev/null
  sleep 1
  state="$(process_state "$projector_pid")"
  [[ "$state" =~ ^[RSD]$ ]] || fail "the projector did not outlive its terminal: state [$state]"
}

process_state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }

# Bytes that are not UTF-8 reach the projector as they are, in ignored arguments and in the
# environment alike: no toolkit reads them on the way.
case_bytes_pass_unchanged() {
  install_launcher "$(mktemp -d)/prefix"
  add_recording_projector "$projector"
  run_installed "$HOME/record" $'VELQUARIN_E2E_BAD=caf\xe9 \xff!' "VELQUARIN_E2E_GOOD=ação" \
    -- "$GAME_LINK" $'\xff' $'-x\xfe'
  expect_eq "exit status" 0 "$launcher_status"
  expect_projector_started "ill-formed bytes around" "$HOME/record" "$projector" "$GAME"
  local entry bad="" good=""
  for entry in "${env_entries[@]}"; do
    case "$entry" in
      VELQUARIN_E2E_BAD=*) bad="$entry" ;;
      VELQUARIN_E2E_GOOD=*) good="$entry" ;;
    esac
  done
  expect_eq "ill-formed variable" $'VELQUARIN_E2E_BAD=caf\xe9 \xff!' "$bad"
  expect_eq "well-formed variable" "VELQUARIN_E2E_GOOD=ação" "$good"

  # A browser's Wayland activation token reaches the projector also as the X11 startup id, the
  # only one GTK 2 reads.
  run_installed "$HOME/record.token" XDG_ACTIVATION_TOKEN=browser-token-1 -- "$GAME_LINK"
  expect_projector_started "with a token" "$HOME/record.token" "$projector" "$GAME"
  expect_env "with a token" DESKTOP_STARTUP_ID=browser-token-1 XDG_ACTIVATION_TOKEN=browser-token-1
}

# expect_env WHAT NAME=VALUE...: the projector last read (read_facts) had each variable so.
expect_env() {
  local what="$1" wanted variable
  shift
  for wanted in "$@"; do
    local seen="(none)"
    for variable in "${env_entries[@]}"; do
      [[ "$variable" == "${wanted%%=*}="* ]] && seen="$variable"
    done
    expect_eq "$what: ${wanted%%=*}" "$wanted" "$seen"
  done
}

# scripts/uninstall-linux with the manifest of an install: every installed file goes, and the
# launcher's own folders; the projector put beside it, the user's settings and other handlers'
# defaults stay; the scheme has no handler left.
case_uninstall() {
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_DATA_DIRS="$HOME/.local/share" XDG_CURRENT_DESKTOP=X-Generic
  install_launcher "$HOME/.local"
  local manifest="$DESKTOP_SANDBOX/install_manifest.txt"
  add_recording_projector "$projector"
  update-desktop-database "$prefix/share/applications"
  xdg-mime default velquarin-launcher.desktop x-scheme-handler/velquarin-local
  xdg-mime default other.desktop x-scheme-handler/other
  mkdir -p "$(dirname "$CONF")" && echo "FlashProjectorPath=$projector" >"$CONF"

  "$VELQUARIN_E2E_SOURCE_DIR/scripts/uninstall-linux" "$manifest" >"$HOME/uninstall.log" ||
    fail "uninstall-linux failed: $(cat "$HOME/uninstall.log")"
  local file
  while IFS= read -r file; do
    [[ -e "$file" || -L "$file" ]] && fail "still there: $file"
  done <"$manifest"
  [[ -e "$prefix/lib/velquarin/launcher" ]] && fail "the launcher's folder is still there"
  [[ -x "$projector" ]] || fail "the projector beside it was removed"
  expect_eq "launcher.conf" "FlashProjectorPath=$projector" "$(cat "$CONF")"
  grep -q velquarin "$XDG_CONFIG_HOME/mimeapps.list" && fail "still the user's default: $(cat "$XDG_CONFIG_HOME/mimeapps.list")"
  grep -qs velquarin "$prefix/share/applications/mimeinfo.cache" && fail "still in the desktop database"
  grep -q "^x-scheme-handler/other=other.desktop" "$XDG_CONFIG_HOME/mimeapps.list" ||
    fail "another scheme's default went: $(cat "$XDG_CONFIG_HOME/mimeapps.list")"
  [[ -d "$prefix/bin" ]] || fail "a shared folder went: $prefix/bin"
}

# The cgroup a process is in, as the hierarchy systemd manages says.
cgroup_of() { sed -n 's/^0::\(\/..*\)/\1/p; s/^[0-9]*:name=systemd://p' "/proc/$1/cgroup" | head -n 1; }

# Run by tests/support/with-user-manager, with a systemd user manager and a session bus where it
# is a name. The projector goes into a scope of its own, whether the manager is found through its
# own socket or only through the session bus; where none is known, it stays in the launcher's.
case_systemd_scope() {
  [[ -S "$XDG_RUNTIME_DIR/systemd/private" && -S "$XDG_RUNTIME_DIR/bus" ]] || {
    fail "no user manager and session bus here"
    finish
  }
  install_launcher "$(mktemp -d)/prefix"
  add_recording_projector "$projector"
  local elsewhere
  elsewhere="$(mktemp -d)" # a runtime folder where nothing runs
  local -a ways=(
    "the manager's socket|XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
    "the session bus|XDG_RUNTIME_DIR=$elsewhere|DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus"
    "nothing|XDG_RUNTIME_DIR=$elsewhere"
  )
  local way n=0 pid group own
  own="$(cgroup_of $$)"
  for way in "${ways[@]}"; do
    n=$((n + 1))
    local what="${way%%|*}" assignments
    IFS='|' read -r -a assignments <<<"${way#*|}"
    run_installed "$HOME/record.$n" -u DBUS_SESSION_BUS_ADDRESS "${assignments[@]}" \
      VELQUARIN_PROJECTOR_LINGER=30 -- "$GAME_LINK"
    expect_eq "$what: exit status" 0 "$launcher_status"
    read_facts "$HOME/record.$n" || { fail "$what: the projector did not start"; continue; }
    pid="${facts[pid]}"
    lingering+=("$pid")
    group="$(cgroup_of "$pid")"
    if [[ "$what" == nothing ]]; then
      expect_eq "$what: the projector's cgroup" "$own" "$group"
    else
      local unit="app-velquarin-flashplayer-$pid.scope"
      [[ "$group" == */"$unit" ]] || fail "$what: the projector is in [$group], not in $unit"
      expect_eq "$what: the scope" "ActiveState=active" \
        "$(systemctl --user show -p ActiveState "$unit" 2>&1)"
      [[ "$(systemctl --user show -p Description --value "$unit")" == *flashplayer*Velquarin* ]] ||
        fail "$what: the scope's description: $(systemctl --user show -p Description --value "$unit")"
    fi
    kill -KILL "$pid" 2>/dev/null
  done
}

# --- On a display -------------------------------------------------------------------------------

# A projector in the system's own places would be found before the picker is ever shown.
skip_if_system_linux_projector() {
  [[ -e /usr/local/bin/flashplayer || -e /usr/bin/flashplayer ]] &&
    skip "a projector is installed on this machine, so the launcher would never ask"
  return 0
}

# A desktop account as the gui_ cases want it: the picker opens in Downloads, as the user's folders
# file names it, and GTK draws no focus rings, which come and go with keys pressed before a box is
# captured and would make two drawings of one box differ.
set_up_desktop() {
  mkdir -p "$HOME/Downloads" "$HOME/.config/gtk-3.0"
  echo "XDG_DOWNLOAD_DIR=\"\$HOME/Downloads\"" >"$HOME/.config/user-dirs.dirs"
  echo "* { outline-style: none; }" >"$HOME/.config/gtk-3.0/gtk.css"
}

# Ends a launcher that a case gave up on; a modal dialog may ignore SIGTERM.
abandon_launcher() {
  kill -KILL "$launcher_pid" 2>/dev/null
  pkill -KILL -P "$launcher_pid" 2>/dev/null
  wait_installed
}

# wait_box WHAT: the id of the launcher's box once it is up; fails the case otherwise.
wait_box() {
  local id
  id="$(wait_for_window "$BOX_TITLE" 15)" || {
    fail "$1: no box; visible: $(visible_window_titles | paste -sd '|')"
    abandon_launcher
    finish
  }
  echo "$id"
}

# expect_box WHAT ID MESSAGE INFORMATIVE BUTTON...: the box shows exactly what the UI module
# draws for these texts and buttons, pixel for pixel (the probe draws it beside).
expect_box() {
  local what="$1" id="$2"
  shift 2
  local probe_pid probe_id
  capture_window_focused "$id" "$HOME/box.png" || { fail "$what: the box could not be captured"; return; }
  "$VELQUARIN_E2E_UI_PROBE" "$VELQUARIN_E2E_UI_MODULE" "$@" >/dev/null 2>&1 </dev/null &
  probe_pid=$!
  for _ in $(seq 100); do
    probe_id="$(xdotool search --onlyvisible --name "^$BOX_TITLE\$" 2>/dev/null | grep -vx "$id" | head -n 1)"
    [[ -n "$probe_id" ]] && break
    sleep 0.1
  done
  if [[ -z "$probe_id" ]] || ! capture_window_focused "$probe_id" "$HOME/expected.png"; then
    fail "$what: the probe's box did not come up"
  elif ! same_image "$HOME/box.png" "$HOME/expected.png"; then
    if [[ -n "${VELQUARIN_E2E_KEEP:-}" ]]; then
      cp "$HOME/box.png" "$VELQUARIN_E2E_KEEP/$what.png"
      cp "$HOME/expected.png" "$VELQUARIN_E2E_KEEP/$what.expected.png"
    fi
    fail "$what: the box is not the one with [$*]"
  fi
  kill -KILL "$probe_pid" 2>/dev/null
  wait "$probe_pid" 2>/dev/null
}

capture_window_focused() { # ID FILE
  xdotool windowfocus --sync "$1" 2>/dev/null
  sleep 0.3
  capture_window "$1" "$2"
}

press() { # ID KEY...: keys typed into the window
  local id="$1"
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null
  xdotool key --delay 100 "$@"
}

# pick_typed PATH: types the path into the open picker (ctrl+L) and confirms it.
pick_typed() {
  local picker
  picker="$(wait_for_window "Selecione seu Flash Player Projector" 15)" || {
    fail "no picker; visible: $(visible_window_titles | paste -sd '|')"
    abandon_launcher
    finish
  }
  press "$picker" ctrl+l
  sleep 0.3
  xdotool type --delay 20 "$1"
  sleep 0.5
  xdotool key Return
}

# What the box says of a projector that misses GTK 2 on this machine: the package that has it, on
# the Debian this runs on; the loader's own line elsewhere.
missing_gtk_text() {
  local package=""
  # shellcheck source=/dev/null
  (. /etc/os-release && [[ "$ID" == debian && "$VERSION_ID" == 12 ]]) && package=libgtk2.0-0
  if [[ -n "$package" ]]; then
    printf 'Falta a biblioteca libgtk-x11-2.0.so.0. Para instalá-la, abra um terminal e digite:\n'
    printf 'sudo apt install %s\n\n%s' "$package" "$LOG_PLACE"
  else
    printf '%s\n\n%s' "$failure" "$LOG_PLACE"
  fi
}

# A remembered projector that misses a library: the box names the package to install and offers
# another pick; the one picked (a path typed into the picker) starts on the same target and is
# remembered once it has started.
case_gui_failure_and_another_pick() {
  set_up_desktop
  install_launcher "$(mktemp -d)/prefix"
  local broken="$HOME/velho/flashplayer" other="$HOME/Downloads/flash player/flashplayer"
  local failure="velho/flashplayer: error while loading shared libraries: libgtk-x11-2.0.so.0: \
cannot open shared object file: No such file or directory"
  # A projector that fails, whatever it is asked to do.
  mkdir -p "$(dirname "$broken")"
  printf '#!/bin/sh\necho "%s" >&2\nexit 127\n' "$failure" >"$broken"
  chmod 755 "$broken"
  add_recording_projector "$other"
  mkdir -p "$(dirname "$CONF")"
  printf 'FlashProjectorPath=%s\n' "$broken" >"$CONF"

  start_installed "$HOME/record" -- "$GAME_LINK"
  local box
  box="$(wait_box "failure")"
  expect_eq "the log" "$failure" "$(cat "$LOG")"
  expect_box failure "$box" "$CANNOT_OPEN" "$(missing_gtk_text)" "Escolher outro…" "OK"
  press "$box" Return
  pick_typed "$other"
  wait_installed
  expect_eq "exit status" 0 "$launcher_status"
  # A pick in Downloads is copied into the player folder, and the copy is what starts and stays.
  expect_projector_started "another pick" "$HOME/record" "$EXTRACTED" "$GAME" after-ui
  expect_eq "launcher.conf" "FlashProjectorPath=$EXTRACTED" "$(cat "$CONF")"
  expect_eq "the log of the last start" "" "$(cat "$LOG")"
  expect_eq "the copy's mode" 755 "$(stat -c %a "$EXTRACTED")"
  # Downloads cleaned: the next link starts the copy.
  rm -rf -- "$(dirname "$other")"
  start_installed "$HOME/record.after" -- "$GAME_LINK"
  wait_installed
  expect_projector_started "the copy, Downloads cleaned" "$HOME/record.after" "$EXTRACTED" "$GAME"

  # OK (Escape) ends it, and what was remembered stays.
  printf 'FlashProjectorPath=%s\n' "$broken" >"$CONF"
  start_installed "$HOME/record.ok" -- "$GAME_LINK"
  box="$(wait_box "failure again")"
  press "$box" Escape
  wait_installed
  expect_eq "exit status after OK" 0 "$launcher_status"
  expect_eq "launcher.conf after OK" "FlashProjectorPath=$broken" "$(cat "$CONF")"
  expect_no_projector_started "OK" "$HOME/record.ok"
}

# With no projector anywhere the picker asks. A picked file without the execute bit (as a browser
# saves a download) brings the question, which names it; Cancelar stores nothing and says none was
# found, Permitir copies it out of Downloads as a program, starts the copy and remembers it.
case_gui_execute_bit_question() {
  skip_if_system_linux_projector
  set_up_desktop
  install_launcher "$(mktemp -d)/prefix"
  local downloaded="$HOME/Downloads/flashplayer"
  add_recording_projector "$downloaded" 640

  start_installed "$HOME/record.cancel" -- "$GAME_LINK"
  pick_typed "$downloaded"
  local box
  box="$(wait_box "question")"
  expect_box question "$box" "$NOT_RUNNABLE" "$ALLOW_QUESTION" "Permitir" "Cancelar"
  press "$box" Escape
  box="$(wait_box "nothing found")"
  expect_box "nothing found" "$box" "$NOT_FOUND" "$(not_found_advice)" "Escolher…" "OK"
  press "$box" Escape
  wait_installed
  expect_eq "exit status after Cancelar" 0 "$launcher_status"
  expect_eq "mode after Cancelar" 640 "$(stat -c %a "$downloaded")"
  [[ -e "$CONF" ]] && fail "Cancelar stored: $(cat "$CONF")"
  expect_no_projector_started "Cancelar" "$HOME/record.cancel"

  start_installed "$HOME/record.allow" -- "$GAME_LINK"
  pick_typed "$downloaded"
  box="$(wait_box "question again")"
  press "$box" Return
  wait_installed
  expect_eq "exit status after Permitir" 0 "$launcher_status"
  # The download itself stays as it was; its copy in the player folder is the program.
  expect_eq "mode after Permitir" 640 "$(stat -c %a "$downloaded")"
  expect_eq "the copy's mode after Permitir" 755 "$(stat -c %a "$EXTRACTED")"
  expect_projector_started "Permitir" "$HOME/record.allow" "$EXTRACTED" "$GAME" after-ui
  expect_eq "launcher.conf" "FlashProjectorPath=$EXTRACTED" "$(cat "$CONF")"
}

# The options, on standard output, each as the one argument: nothing is started by any of them.
case_options() {
  install_launcher "$(mktemp -d)/prefix"
  add_recording_projector "$projector"
  run_installed "$HOME/record" -- --version
  expect_eq "--version" "Inicializador Velquarin $(sed -n 's/^project(VelquarinLauncher VERSION \([0-9.]*\).*/\1/p' \
    "$VELQUARIN_E2E_SOURCE_DIR/CMakeLists.txt")" "$(cat "$HOME/record.out")"
  expect_eq "--version's status" 0 "$launcher_status"
  run_installed "$HOME/record" -- --help
  grep -q -- "--check-link LINK" "$HOME/record.out" || fail "--help: $(cat "$HOME/record.out")"
  run_installed "$HOME/record" -- --check-link "$GAME_LINK"
  expect_eq "--check-link, accepted" "aceito: $GAME" "$(cat "$HOME/record.out")"
  expect_eq "--check-link's status, accepted" 0 "$launcher_status"
  run_installed "$HOME/record" -- --check-link "${GAME_LINK/preloader/other}"
  expect_eq "--check-link's status, refused" 1 "$launcher_status"
  [[ "$(cat "$HOME/record.out")" == "recusado: target-path: "* ]] ||
    fail "--check-link, refused: $(cat "$HOME/record.out")"
  run_installed "$HOME/record" -- --nonsense
  expect_eq "an unknown option's status" 2 "$launcher_status"

  mkdir -p "$(dirname "$CONF")"
  printf '# mine\nFlashProjectorPath=%s\nOther=1\n' "$HOME/gone/flashplayer" >"$CONF"
  run_installed "$HOME/record" -- --status
  local status
  status="$(cat "$HOME/record.out")"
  for line in "Programa: $program" \
    "Flash Player lembrado: ~/gone/flashplayer (não passa na verificação)" \
    "Flash Player que será usado: $projector" \
    "Configurações: ~/.config/velquarin/launcher.conf" \
    "Registro do Flash Player: ~/.local/state/velquarin/projector.log"; do
    grep -qxF -- "$line" <<<"$status" || fail "--status lacks [$line]: $status"
  done
  run_installed "$HOME/record" -- --forget-projector
  expect_eq "--forget-projector's status" 0 "$launcher_status"
  expect_eq "launcher.conf after --forget-projector" "# mine"$'\n'"Other=1" "$(cat "$CONF")"
  # Without a display nothing can be picked, and nothing changes; standard error says how to give
  # the path instead.
  run_installed "$HOME/record" -- --choose-projector
  expect_eq "--choose-projector's status without a display" 1 "$launcher_status"
  expect_eq "launcher.conf after --choose-projector" "# mine"$'\n'"Other=1" "$(cat "$CONF")"
  expect_eq "--choose-projector's standard error" "Não foi possível mostrar a janela de escolha do \
Flash Player."$'\n'"Dê o caminho dele: --choose-projector CAMINHO." "$(cat "$HOME/record.err")"
  # A path is judged as a pick is: one in Downloads is copied, and the copy is remembered.
  local downloaded="$HOME/Downloads/flashplayer"
  mkdir -p "$HOME/.config"
  echo "XDG_DOWNLOAD_DIR=\"\$HOME/Downloads\"" >"$HOME/.config/user-dirs.dirs"
  add_recording_projector "$downloaded"
  run_installed "$HOME/record" -- --choose-projector "$downloaded"
  expect_eq "--choose-projector PATH's status" 0 "$launcher_status"
  expect_eq "--choose-projector PATH's answer" "Flash Player escolhido"$'\n'"Os próximos jogos serão \
abertos com ~/.local/share/velquarin/player/flashplayer." "$(cat "$HOME/record.err")"
  expect_eq "launcher.conf after --choose-projector PATH" \
    "# mine"$'\n'"Other=1"$'\n'"FlashProjectorPath=$EXTRACTED" "$(cat "$CONF")"
  cmp -s "$downloaded" "$EXTRACTED" || fail "the copy differs from the pick"
  run_installed "$HOME/record" -- --choose-projector "$HOME/nada"
  expect_eq "--choose-projector PATH, nothing there" 1 "$launcher_status"
  expect_eq "--choose-projector PATH's box, nothing there" "Não há nenhum arquivo em ~/nada."$'\n'"\
Verifique o caminho do Flash Player Projector e tente de novo." "$(cat "$HOME/record.err")"
  expect_no_projector_started "the options" "$HOME/record"
}

# The launcher itself (through the link in bin/, as it is the same file) and its scripts are
# refused as the projector, each with what it is; nothing is remembered.
case_own_files_refused() {
  install_launcher "$(mktemp -d)/prefix"
  local script="$HOME/velquarin/install-user"
  mkdir -p "$(dirname "$script")" && printf '#!/bin/sh\nexit 0\n' >"$script" && chmod 755 "$script"
  ln -s "$program" "$HOME/atalho"
  local pick expected
  for pick in "$HOME/atalho" "$script"; do
    expected="Este é o próprio Inicializador Velquarin, não o Flash Player."
    [[ "$pick" == "$script" ]] && expected="Este é um script do Inicializador Velquarin, não o Flash Player."
    run_installed "$HOME/record" -- --choose-projector "$pick"
    expect_eq "$pick: status" 1 "$launcher_status"
    expect_eq "$pick: the box" "$expected"$'\n'"Escolha o Flash Player Projector: o arquivo \
flashplayer, que vem em flash_player_sa_linux.x86_64.tar.gz." "$(cat "$HOME/record.err")"
  done
  [[ -e "$CONF" ]] && fail "a refused pick was stored: $(cat "$CONF")"
  expect_no_projector_started "the own files" "$HOME/record"
}

# Two clicks at once on "Jogar" start one game; another target starts its own, and so does the
# same one once its game has ended.
case_one_game_per_click() {
  install_launcher "$(mktemp -d)/prefix"
  add_recording_projector "$projector"
  start_installed "$HOME/record.a" VELQUARIN_PROJECTOR_LINGER=60 -- "$GAME_LINK"
  local first="$launcher_pid"
  start_installed "$HOME/record.b" VELQUARIN_PROJECTOR_LINGER=60 -- "$GAME_LINK"
  wait_installed
  expect_eq "the second launcher's status" 0 "$launcher_status"
  launcher_pid="$first"
  wait_installed
  expect_eq "the first launcher's status" 0 "$launcher_status"
  local started=() record
  for record in "$HOME/record.a" "$HOME/record.b"; do
    [[ -e "$record" ]] && started+=("$record")
  done
  expect_eq "projectors started by a double click" 1 "${#started[@]}"
  read_facts "${started[0]}" && lingering+=("${facts[pid]}")
  local game_pid="${facts[pid]:-}"

  run_installed "$HOME/record.other" VELQUARIN_PROJECTOR_LINGER=60 -- "${GAME_LINK}%3Flang%3Dpt-BR"
  expect_projector_started "another target" "$HOME/record.other" "$projector" "$GAME?lang=pt-BR"
  read_facts "$HOME/record.other" && lingering+=("${facts[pid]}")

  [[ -n "$game_pid" ]] && kill -KILL "$game_pid" 2>/dev/null
  for _ in $(seq 100); do
    [[ "$(awk '{ print $3 }' "/proc/$game_pid/stat" 2>/dev/null)" =~ ^(Z|X|)$ ]] && break
    sleep 0.05
  done
  run_installed "$HOME/record.again" -- "$GAME_LINK"
  expect_projector_started "the same target after its game ended" "$HOME/record.again" "$projector" "$GAME"
  grep -q "$S" "$XDG_RUNTIME_DIR/velquarin/last-start" && fail "the record holds the address"
  return 0
}

# The Linux download, picked as it comes: the tarball's flashplayer is extracted into the data
# folder on "Extrair e usar", started, and remembered there. A Windows program picked before it is
# refused with what it is, and nothing is remembered; so is one that a tarball held, which is not
# left in the data folder.
case_gui_tarball_and_windows_program() {
  skip_if_system_linux_projector
  set_up_desktop
  install_launcher "$(mktemp -d)/prefix"
  local windows="$HOME/Downloads/flashplayer_32_sa.exe"
  printf 'MZ\x90\x00' >"$windows"
  start_installed "$HOME/record.exe" -- "$GAME_LINK"
  pick_typed "$windows"
  local box
  box="$(wait_box "a Windows program")"
  expect_box "a Windows program" "$box" "Este é um programa para Windows." \
    "No Linux, escolha o Flash Player Projector para Linux: o arquivo flashplayer, que vem em \
flash_player_sa_linux.x86_64.tar.gz." "Escolher outro…" "Cancelar"
  press "$box" Escape
  # Cancelar there is as cancelling the picker: the box that says where a projector goes.
  box="$(wait_box "nothing found")"
  press "$box" Escape
  wait_installed
  [[ -e "$CONF" ]] && fail "a Windows program was remembered: $(cat "$CONF")"
  expect_no_projector_started "a Windows program" "$HOME/record.exe"

  # A tarball whose flashplayer is a Windows program: extracted, refused, and not left behind.
  local packing tarball="$HOME/Downloads/flash_player_sa_linux.x86_64.tar.gz"
  packing="$(mktemp -d)"
  printf 'MZ\x90\x00' >"$packing/flashplayer"
  tar -czf "$tarball" -C "$packing" flashplayer
  start_installed "$HOME/record.bad" -- "$GAME_LINK"
  pick_typed "$tarball"
  box="$(wait_box "a tarball of a Windows program")"
  press "$box" Return
  box="$(wait_box "the extracted Windows program")"
  expect_box "the extracted Windows program" "$box" "Este é um programa para Windows." \
    "No Linux, escolha o Flash Player Projector para Linux: o arquivo flashplayer, que vem em \
flash_player_sa_linux.x86_64.tar.gz." "Escolher outro…" "Cancelar"
  press "$box" Escape
  box="$(wait_box "nothing found after the tarball")"
  press "$box" Escape
  wait_installed
  [[ -e "$EXTRACTED" ]] && fail "the refused extracted file was left as $EXTRACTED"
  expect_no_projector_started "a tarball of a Windows program" "$HOME/record.bad"

  packing="$(mktemp -d)"
  mkdir -p "$packing/LGPL" && echo "license" >"$packing/LGPL/notice.txt"
  add_recording_projector "$packing/flashplayer" 644
  tar -czf "$tarball" -C "$packing" LGPL flashplayer
  start_installed "$HOME/record.tar" -- "$GAME_LINK"
  pick_typed "$tarball"
  box="$(wait_box "the tarball")"
  expect_box "the tarball" "$box" "Este arquivo compactado contém o Flash Player." \
    "Ele pode ser extraído para ~/.local/share/velquarin/player e usado a partir de lá." \
    "Extrair e usar" "Cancelar"
  press "$box" Return
  wait_installed
  expect_eq "exit status after Extrair e usar" 0 "$launcher_status"
  expect_projector_started "the extracted projector" "$HOME/record.tar" "$EXTRACTED" "$GAME" after-ui
  expect_eq "launcher.conf" "FlashProjectorPath=$EXTRACTED" "$(cat "$CONF")"
  expect_eq "the extracted file's mode" 755 "$(stat -c %a "$EXTRACTED")"
  expect_eq "its folder's mode" 700 "$(stat -c %a "$(dirname "$EXTRACTED")")"
}

# Two clicks on a link with nothing remembered: one picker. The second launcher, finding the first
# one's picker up, ends without showing anything.
case_gui_one_box_at_a_time() {
  skip_if_system_linux_projector
  set_up_desktop
  install_launcher "$(mktemp -d)/prefix"
  start_installed "$HOME/record.first" -- "$GAME_LINK"
  local first_pid="$launcher_pid" picker
  picker="$(wait_for_window "Selecione seu Flash Player Projector" 15)" || {
    fail "no picker"
    abandon_launcher
    finish
  }
  run_installed "$HOME/record.second" -- "$GAME_LINK"
  expect_eq "the second launcher's status" 1 "$launcher_status"
  ((launcher_ms < 5000)) || fail "the second launcher waited $launcher_ms ms"
  expect_eq "pickers up" 1 \
    "$(xdotool search --onlyvisible --name '^Selecione seu Flash Player Projector$' | wc -l)"
  launcher_pid="$first_pid"
  press "$picker" Escape
  local box
  box="$(wait_box "nothing found")"
  press "$box" Escape
  wait_installed
  expect_eq "the first launcher's status" 0 "$launcher_status"
}

# The way sandboxed browsers (Flatpak, Snap) open a link: the desktop portal's OpenURI, here the
# real xdg-desktop-portal with its GTK backend on a session bus of the case's own. The portal finds
# a scheme's handler only in the desktop database (mimeinfo.cache): with no more than the user's
# default that xdg-mime writes, it asks with an empty "Open With…" window and starts nothing; once
# the database is written (by the .deb's trigger, install-user, or the README's step), it starts
# the launcher itself, and the projector starts on the target. `gio mime`, the README's check, reads
# what the portal reads.
case_portal_open_uri() {
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CURRENT_DESKTOP=GNOME
  install_launcher "$HOME/.local"
  add_recording_projector "$projector"
  local applications="$prefix/share/applications" record="$HOME/record"
  [[ -e "$applications/mimeinfo.cache" ]] && fail "cmake --install wrote a desktop database"
  xdg-mime default velquarin-launcher.desktop x-scheme-handler/velquarin-local

  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$HOME/bus.log" 2>&1 &
  lingering+=($!)
  for _ in $(seq 100); do
    [[ -S "$XDG_RUNTIME_DIR/bus" ]] && break
    sleep 0.05
  done
  # What the launcher it starts inherits: the portal's environment.
  VELQUARIN_PROJECTOR_RECORD="$record" VELQUARIN_PROJECTOR_FACTS="$record.facts" \
    /usr/libexec/xdg-desktop-portal >"$HOME/portal.log" 2>&1 &
  lingering+=($!)
  timeout 20 gdbus wait --session org.freedesktop.portal.Desktop ||
    { fail "the portal did not come up: $(tail -n 5 "$HOME/portal.log")"; finish; }
  open_uri() {
    timeout 20 gdbus call --session --dest org.freedesktop.portal.Desktop \
      --object-path /org/freedesktop/portal/desktop --method org.freedesktop.portal.OpenURI.OpenURI \
      "" "$1" "{}" >/dev/null || fail "OpenURI failed"
  }

  open_uri "$GAME_LINK"
  local chooser
  if chooser="$(wait_for_window "Open With…" 15)"; then
    xdotool windowfocus --sync "$chooser" key Escape 2>/dev/null
  else
    fail "without the desktop database the portal did not ask: $(visible_window_titles | paste -sd '|')"
  fi
  expect_no_projector_started "the portal without the desktop database" "$record"

  update-desktop-database "$applications"
  gio mime x-scheme-handler/velquarin-local >"$HOME/gio.log" 2>&1
  grep -q '^Default application .*: velquarin-launcher.desktop$' "$HOME/gio.log" ||
    fail "gio mime names no default: $(cat "$HOME/gio.log")"
  grep -qxE '[[:space:]]+velquarin-launcher.desktop' "$HOME/gio.log" ||
    fail "gio mime names the launcher among no registered handlers: $(cat "$HOME/gio.log")"
  open_uri "$GAME_LINK%3Flang%3Dpt-BR"
  expect_projector_started "through the portal" "$record" "$projector" "$GAME?lang=pt-BR"
  wait_for_window "Open With…" 1 >/dev/null && fail "the portal asked although the database names the handler"
  return 0
}

# expect_window_properties WHAT ID TOKEN: a window of the launcher's as a task bar and a window
# manager read it: not kept out of the task bar, the launcher's icon and class, and the
# browser's activation token on its client leader, with the time of the click behind it.
expect_window_properties() {
  local what="$1" id="$2" token="$3" leader
  xprop -id "$id" _NET_WM_STATE | grep -q SKIP_TASKBAR && fail "$what: kept out of the task bar"
  xprop -id "$id" _NET_WM_ICON | grep 'Icon (48 x 48)' >/dev/null ||
    fail "$what: no 48x48 icon: $(xprop -id "$id" _NET_WM_ICON | head -c 100)"
  expect_eq "$what: class" 'WM_CLASS(STRING) = "velquarin-launcher", "Velquarin-launcher"' \
    "$(xprop -id "$id" WM_CLASS)"
  leader="$(xprop -id "$id" WM_CLIENT_LEADER | sed -n 's/.*window id # //p')"
  expect_eq "$what: the startup id" "_NET_STARTUP_ID(UTF8_STRING) = \"$token\"" \
    "$(xprop -id "${leader:-0}" _NET_STARTUP_ID 2>&1)"
}

# The box and the picker as the desktop sees them, started with a browser's Wayland activation
# token (which GTK reads only as the X11 startup id). After them, the projector gets a startup id
# of the launcher's own, stamped with the time of the click: the browser's was used up.
case_gui_window_properties() {
  set_up_desktop
  install_launcher "$(mktemp -d)/prefix"
  # The icon is found in the icon theme, as the installed tree holds it.
  export XDG_DATA_DIRS="$prefix/share:/usr/local/share:/usr/share"
  local broken="$HOME/velho/flashplayer" other="$HOME/Downloads/flashplayer"
  mkdir -p "$(dirname "$broken")" "$(dirname "$CONF")"
  printf '#!/bin/sh\necho "velho: cannot run" >&2\nexit 1\n' >"$broken"
  chmod 755 "$broken"
  add_recording_projector "$other"
  printf 'FlashProjectorPath=%s\n' "$broken" >"$CONF"
  local token="browser-token_TIME4242"

  start_installed "$HOME/record" "XDG_ACTIVATION_TOKEN=$token" -- "$GAME_LINK"
  local box picker
  box="$(wait_box "failure")"
  expect_window_properties "the box" "$box" "$token"
  # Before any key: the time the token carries is the user's last.
  expect_eq "the box's user time" "_NET_WM_USER_TIME(CARDINAL) = 4242" "$(xprop -id "$box" _NET_WM_USER_TIME)"
  press "$box" Return
  picker="$(wait_for_window "Selecione seu Flash Player Projector" 15)" || {
    fail "no picker"
    abandon_launcher
    finish
  }
  expect_window_properties "the picker" "$picker" "$token"
  pick_typed "$other"
  wait_installed
  expect_eq "exit status" 0 "$launcher_status"
  expect_projector_started "after the picker" "$HOME/record" "$EXTRACTED" "$GAME" after-ui
  local startup_id=""
  for variable in "${env_entries[@]}"; do
    [[ "$variable" == DESKTOP_STARTUP_ID=* ]] && startup_id="${variable#*=}"
    [[ "$variable" == XDG_ACTIVATION_TOKEN=* ]] && fail "a used token went on: $variable"
  done
  [[ "$startup_id" =~ ^velquarin-launcher-[0-9]+-.*_TIME[0-9]+$ && "$startup_id" != *_TIME4242 ]] ||
    fail "the projector's startup id is not a fresh one of the launcher's: [$startup_id]"
}

# A build with a download: with no projector anywhere the box offers it first; "Baixar o Flash
# Player" shows the progress window (the server answers after a while, so that it can be seen),
# the file is checked and put in place, started on the target and remembered.
case_gui_download() {
  skip_if_system_linux_projector
  set_up_desktop
  install_launcher "$(mktemp -d)/prefix"
  # The same install with the launcher built with the download of this case.
  cp "$VELQUARIN_E2E_DOWNLOAD_LAUNCHER" "$prefix/lib/velquarin/launcher/velquarin-launcher"
  local ready="$HOME/server.ready" server_pid
  python3 "$VELQUARIN_E2E_DOWNLOAD_SERVER" --file "$VELQUARIN_E2E_DOWNLOADED_PROJECTOR" \
    --ready "$ready" --port "$VELQUARIN_E2E_DOWNLOAD_PORT" --delay 2 >/dev/null 2>&1 &
  server_pid=$!
  lingering+=("$server_pid")
  for _ in $(seq 300); do
    [[ -s "$ready" ]] && break
    kill -0 "$server_pid" 2>/dev/null || skip "port $VELQUARIN_E2E_DOWNLOAD_PORT is taken"
    sleep 0.1
  done
  [[ -s "$ready" ]] || { fail "the server did not start"; finish; }

  start_installed "$HOME/record" VELQUARIN_E2E_DOWNLOADED_RUNS="$VELQUARIN_E2E_PROJECTOR" -- "$GAME_LINK"
  local box progress
  box="$(wait_box "not found")"
  expect_box "not found" "$box" "$NOT_FOUND" \
    "O Flash Player pode ser baixado agora, ou você pode escolher um que já tenha." \
    "Baixar o Flash Player" "Escolher…" "Cancelar"
  press "$box" Return
  progress="$(wait_for_window "Baixando o Flash Player" 15)" ||
    fail "no progress window; visible: $(visible_window_titles | paste -sd '|')"
  [[ -n "$progress" ]] && xprop -id "$progress" _NET_WM_STATE 2>/dev/null | grep -q SKIP_TASKBAR &&
    fail "the progress window is kept out of the task bar"
  wait_installed
  expect_eq "exit status" 0 "$launcher_status"
  # The downloaded script hands over to the recording projector, in the downloaded one's folder.
  expect_one_start "downloaded" "$HOME/record" "$GAME" "the projector"
  read_facts "$HOME/record" || fail "downloaded: the projector left no facts"
  expect_eq "downloaded: working folder" "$(dirname "$EXTRACTED")" "${facts[working-folder]:-}"
  cmp -s "$VELQUARIN_E2E_DOWNLOADED_PROJECTOR" "$EXTRACTED" || fail "the downloaded file is not at $EXTRACTED"
  # The owner's execute bit added, without a question.
  expect_eq "its mode" 744 "$(stat -c %a "$EXTRACTED")"
  expect_eq "launcher.conf" "FlashProjectorPath=$EXTRACTED" "$(cat "$CONF")"
  expect_eq "the player folder" "flashplayer" "$(ls -A "$(dirname "$EXTRACTED")")"
}

if [[ $# -ne 1 ]] || ! declare -F "case_$1" >/dev/null; then
  echo "usage: $0 CASE; cases: $(declare -F | sed -n 's/^declare -f case_//p' | paste -sd ' ')" >&2
  exit 2
fi
for tool in cmake script desktop-file-validate update-desktop-database xdg-open ldd man xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done
[[ -n "${DESKTOP_SANDBOX:-}" && -x "${VELQUARIN_E2E_PROJECTOR:-}" ]] || {
  echo "run me inside tests/support/desktop-sandbox, with VELQUARIN_E2E_PROJECTOR" >&2
  exit 2
}
"case_$1"
finish
