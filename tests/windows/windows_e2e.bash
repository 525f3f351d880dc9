#!/usr/bin/env bash
# End-to-end cases of the Windows launcher under Wine: windows_e2e.bash CASE. CTest runs each case
# in a wine-sandbox of its own (a fresh prefix and X display: WINEPREFIX, DISPLAY, WINE and
# WINESERVER are set), where the case installs the launcher with its installer, silently, as a
# user would get it, and puts tests/windows/test_projector.cpp where the launcher looks for a
# projector. Windows are read and worked with windows_probe (tests/windows/windows_probe.cpp).
# The cases are called by name (case_NAME), which shellcheck cannot see.
# shellcheck disable=SC2317
set -Eeuo pipefail
# A step that fails without a word of its own says which it was.
trap 'echo "windows_e2e: line $LINENO: [$BASH_COMMAND] ended with status $?" >&2' ERR

readonly S="$VELQUARIN_SERVICE_DOMAIN"
readonly GAME="https://$S/spacemap/preloader.swf"
readonly GAME_LINK="velquarin-local://launch?target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf"
readonly CANNOT_OPEN="Não foi possível abrir o Flash Player"
readonly NOT_FOUND="Flash Player não encontrado"
readonly NOT_FOUND_ADVICE="Instale ou localize o Adobe Flash Player Projector e tente abrir o jogo novamente."
readonly PICKER="Selecione seu Flash Player Projector"
readonly PICKER_MESSAGE="O Sorvanta não distribui o Flash. Selecione a cópia do Projector que você já possui."
readonly SCHEME_KEY='Software\Classes\velquarin-local'
readonly UNINSTALL_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\VelquarinLauncher'
readonly SETTINGS_KEY='Software\Sorvanta\Velquarin Launcher'
readonly PRODUCT="Inicializador Velquarin"
readonly SETUP="Instalação do $PRODUCT*" # the installer's window; its title ends differently per page
readonly BOX_WAIT=30 # seconds for a box or the picker to come up under Wine
readonly INFORMATION="Inicializador Velquarin" # what an option's box says above its text

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
expect_eq() { # WHAT EXPECTED ACTUAL
  [[ "$2" == "$3" ]] || fail "$1: expected [$2], got [$3]"
}

wine() { "$WINE" "$@"; }
# Windows programs write CR LF.
wine_text() { "$WINE" "$@" | tr -d '\r'; }
probe() { wine_text "$VELQUARIN_E2E_PROBE" "$@"; }
unix_path() { wine_text winepath -u "$1"; }

# --- The installed launcher ----------------------------------------------------------------------

LOCAL_APP_DATA="$(wine_text cmd /c 'echo %LOCALAPPDATA%')"
readonly VELQUARIN_DIR_W="$LOCAL_APP_DATA\\Programs\\Velquarin"
readonly LAUNCHER_DIR_W="$VELQUARIN_DIR_W\\Launcher"
readonly LAUNCHER_W="$LAUNCHER_DIR_W\\VelquarinLauncher.exe"
VELQUARIN_DIR="$(unix_path "$VELQUARIN_DIR_W")"
readonly VELQUARIN_DIR LAUNCHER_DIR="$VELQUARIN_DIR/Launcher" PLAYER_DIR="$VELQUARIN_DIR/player"
MENU_DIR_W="$(wine_text cmd /c 'echo %APPDATA%')\Microsoft\Windows\Start Menu\Programs\Velquarin"
MENU_DIR="$(unix_path "$MENU_DIR_W")"
readonly MENU_DIR_W MENU_DIR
readonly LOG_W="$LOCAL_APP_DATA\\Velquarin\\launcher.log"
LOG="$(unix_path "$LOG_W")"
readonly LOG
# The box that says no projector was found names where the bundled one goes on this machine.
readonly NOT_FOUND_HERE="$NOT_FOUND_ADVICE Ele pode ficar em $VELQUARIN_DIR_W\\player\\flashplayer.exe, \
ou você pode escolher onde ele está."

install_launcher() {
  wine "$VELQUARIN_E2E_INSTALLER" /S || fail "the installer failed: $?"
  [[ -f "$LAUNCHER_DIR/VelquarinLauncher.exe" ]] || fail "no launcher in $LAUNCHER_DIR"
}

# Windows merges HKCU\Software\Classes into HKEY_CLASSES_ROOT, so the per-user key the installer
# writes is what Explorer and browsers read. Wine 8.0 looks URL schemes up in HKEY_CLASSES_ROOT
# only (its machine classes), so under Wine the key must also be copied there for `start` to
# find it; the copy is the installer's key, unchanged.
register_scheme_for_wine() {
  wine reg copy "HKCU\\$SCHEME_KEY" 'HKCR\velquarin-local' /s /f >/dev/null
}

# The launcher started with these arguments; its status in launcher_status.
run_launcher() {
  launcher_status=0
  wine "$LAUNCHER_DIR/VelquarinLauncher.exe" "$@" || launcher_status=$?
}
start_launcher() {
  wine "$LAUNCHER_DIR/VelquarinLauncher.exe" "$@" &
  launcher_pid=$!
}
wait_launcher() {
  launcher_status=0
  wait "$launcher_pid" || launcher_status=$?
  expect_eq "the launcher's status" 0 "$launcher_status"
}
# A link opened the way Windows opens it: ShellExecuteEx, through the registered scheme.
open_link() {
  launcher_status=0
  wine start /wait "$1" || launcher_status=$?
}

add_projector() { # UNIX-PATH [EXIT-CODE]
  mkdir -p "$(dirname "$1")"
  cp "$VELQUARIN_E2E_PROJECTOR" "$1"
  rm -f "$1.record"
  if (($# > 1)); then echo "$2" >"$1.exit"; else rm -f "$1.exit"; fi
}

# The first 4 KiB of the test projector: its headers, which the pick check reads, and nothing of
# the body Windows needs to load it.
add_unloadable_program() { # UNIX-PATH
  mkdir -p "$(dirname "$1")"
  head -c 4096 "$VELQUARIN_E2E_PROJECTOR" >"$1"
}

# The starts a projector recorded (NUL-ended fields); none when it never ran.
declare -a record
read_record() {
  record=()
  [[ -f "$1.record" ]] || return 0
  mapfile -d '' -t record <"$1.record"
}
# Exactly one start, with exactly the target as its argument, in its own folder.
expect_started_once() { # UNIX-PATH TARGET
  read_record "$1"
  local folder_w
  folder_w="$(wine_text winepath -w "$(dirname "$1")")"
  local expected=("args 1" "$2" "cwd $folder_w" "end")
  expect_eq "what $1 recorded" "$(printf '%s|' "${expected[@]}")" "$(printf '%s|' "${record[@]}")"
}
expect_never_started() {
  [[ ! -e "$1.record" ]] || fail "$1 was started: $(tr '\0' '|' <"$1.record")"
}

# Waits for the box or dialog titled TITLE and keeps its controls' texts in box_texts.
wait_window() {
  box_texts="$(probe wait "$1" "$BOX_WAIT")" || fail "no window \"$1\" came up"
}
# Whether the window read last shows TEXT: a control's text, or a whole line of one.
shows_text() { grep -qxF -- "$1" <<<"$(cut -d'|' -f3- <<<"$box_texts")"; }
shows_button() {
  awk -F'|' -v b="$1" '$1 == "Button" && $3 == b { found = 1 } END { exit !found }' <<<"$box_texts"
}
# Waits until the window titled TITLE shows each TEXT, and each button given as button:LABEL; its
# texts are then in box_texts. A box may be seen while it is still filled in, or while the one
# before it of the same title goes away, and an installer page turns when its work is done: on a
# loaded machine either can take seconds.
wait_texts() { # TITLE TEXT|button:LABEL...
  local title="$1" deadline=$((SECONDS + BOX_WAIT)) item missing
  shift
  for ((;;)); do
    wait_window "$title"
    missing=''
    for item in "$@"; do
      if [[ "$item" == button:* ]]; then
        shows_button "${item#button:}" || missing="the button \"${item#button:}\""
      else
        shows_text "$item" || missing="\"$item\""
      fi
      [[ -z "$missing" ]] || break
    done
    [[ -n "$missing" ]] || return 0
    ((SECONDS < deadline)) || fail "$missing is not shown in \"$title\"; it shows: $box_texts"
    sleep 0.5
  done
}
expect_text() {
  shows_text "$1" || fail "\"$1\" is not shown; the window shows: $box_texts"
}
expect_box() { # MESSAGE INFORMATIVE BUTTON...
  local message="$1" informative="$2" button buttons=()
  shift 2
  for button in "$@"; do buttons+=("button:$button"); done
  wait_texts Velquarin "$message" "$informative" "${buttons[@]}"
}
# Presses the button once it is there and enabled.
press() { # TITLE LABEL
  probe click "$1" "$2" || fail "no button \"$2\" to press in \"$1\""
}

expect_no_insert() {
  ! grep -q '%[0-9]' <<<"$box_texts" || fail "an insert shows: $box_texts"
}
# An option's box: its text, line by line, and OK.
expect_information() { # LINE...
  wait_texts Velquarin "$INFORMATION" "$@" button:OK
}

# How the dialog titled TITLE is shown: each LINE must be among windows_probe presence's facts.
expect_presence() { # TITLE LINE...
  local facts line
  facts="$(probe presence "$1")" || fail "no window \"$1\" to look at"
  shift
  for line in "$@"; do
    grep -qxF -- "$line" <<<"$facts" || fail "\"$line\" is not so; the window's facts: $facts"
  done
}
# The icon on the one visible window named NAME, as the X server has it (a digest of it): Wine
# hands the icon that WM_SETICON gives a window to X as _NET_WM_ICON, while WM_GETICON does not
# reach another process under Wine.
x_icon() { # NAME
  local id icon
  id="$(xdotool search --onlyvisible --name "^$1\$")" || fail "no X window named $1"
  [[ "$id" =~ ^[0-9]+$ ]] || fail "more than one X window named $1: $id"
  icon="$(xprop -id "$id" _NET_WM_ICON)"
  [[ "$icon" == *"Icon ("* ]] || fail "$1 has no icon: $icon"
  md5sum <<<"$icon" | cut -d' ' -f1
}

reg_value() { probe reg "$1" "$2"; }

# The ids of this prefix's processes (Wine's own among them), known by the prefix in their
# environment: sandboxes running side by side each have their own.
prefix_processes() {
  grep -lzxF -- "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null |
    sed -n 's|^/proc/\([0-9]*\)/environ$|\1|p'
}
# Waits until no program of this prefix runs but Wine's own services and desktop (in C:\windows),
# as an uninstaller's copy of itself does for a while. (The sandbox keeps Wine's server for its
# whole life, so "wineserver -w" would wait for ever.) A program still being loaded shows Wine's
# loader as its program, and counts as running.
wait_for_programs() {
  local deadline=$((SECONDS + 2 * BOX_WAIT)) pid program running
  for ((;;)); do
    running=''
    for pid in $(prefix_processes); do
      # The first field; a process gone meanwhile is passed over.
      { IFS= read -r -d '' program; } 2>/dev/null <"/proc/$pid/cmdline" || continue
      program="${program%% *}"
      case "$program" in
        */wineserver*) ;;
        [Cc]:\\[Ww][Ii][Nn][Dd][Oo][Ww][Ss]\\*) ;;
        [A-Za-z]:\\* | */wine | */wine64 | */wine-preloader | */wine64-preloader) running+="$program " ;;
      esac
    done
    [[ -n "$running" ]] || return 0
    ((SECONDS < deadline)) || fail "still running: $running"
    sleep 0.2
  done
}
# Wine starts a Windows program in its working folder and moves with it: a process whose folder
# is inside FOLDER holds that folder open on Windows.
processes_working_in() { # UNIX-FOLDER
  local pid folder inside
  # As the kernel gives a working folder: through Wine's drive links.
  inside="$(readlink -f "$1")"
  for pid in $(prefix_processes); do
    folder="$(readlink "/proc/$pid/cwd" 2>/dev/null)" || continue
    [[ "$folder/" != "$inside/"* ]] || echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
  done
}
# The launcher and the installer's programs: 32-bit, and ASLR, NX and terminal-server aware.
expect_safe_program() { # PROGRAM
  [[ "$(file -b "$1")" == "PE32 executable (GUI) Intel 80386"* ]] ||
    fail "$1 is not a 32-bit x86 program: $(file -b "$1")"
  local flags
  flags="$(i686-w64-mingw32-objdump -p "$1" | sed -n 's/^DllCharacteristics\s*//p')"
  # IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE, NX_COMPAT, TERMINAL_SERVER_AWARE
  (((0x$flags & 0x8140) == 0x8140)) || fail "$1 has DllCharacteristics 0x$flags, not 0x8140 in them"
}
expect_no_key() {
  ! wine reg query "HKCU\\$1" >/dev/null 2>&1 || fail "HKCU\\$1 is still there"
}

# --- Cases ---------------------------------------------------------------------------------------

case_install_and_uninstall() {
  install_launcher
  [[ -f "$LAUNCHER_DIR/Desinstalar.exe" ]] || fail "no uninstaller"
  # One 32-bit build, for every Windows.
  local program
  for program in "$VELQUARIN_E2E_INSTALLER" "$LAUNCHER_DIR/VelquarinLauncher.exe" \
    "$LAUNCHER_DIR/Desinstalar.exe"; do
    expect_safe_program "$program"
  done
  # The launcher's resources, all in Brazilian Portuguese, and its copyright.
  local resources
  resources="$(i686-w64-mingw32-windres -i "$LAUNCHER_DIR/VelquarinLauncher.exe" -O rc)"
  expect_eq "the resources' languages" "LANGUAGE 22, 1" "$(grep '^LANGUAGE' <<<"$resources" | sort -u)"
  grep -qF 'VALUE "LegalCopyright", L"\251 Sorvanta"' <<<"$resources" ||
    fail "no LegalCopyright © Sorvanta: $(grep VALUE <<<"$resources")"
  [[ -d "$PLAYER_DIR" && -z "$(ls -A "$PLAYER_DIR")" ]] || fail "no empty player folder"

  expect_eq "the scheme's name" "URL:Velquarin" "$(reg_value "$SCHEME_KEY" "")"
  expect_eq "URL Protocol" "" "$(reg_value "$SCHEME_KEY" "URL Protocol")"
  expect_eq "the scheme's icon" "\"$LAUNCHER_W\",0" "$(reg_value "$SCHEME_KEY\\DefaultIcon" "")"
  expect_eq "the scheme's command" "\"$LAUNCHER_W\" \"%1\"" \
    "$(reg_value "$SCHEME_KEY\\shell\\open\\command" "")"

  expect_eq DisplayName "$PRODUCT" "$(reg_value "$UNINSTALL_KEY" DisplayName)"
  expect_eq DisplayVersion "$VELQUARIN_E2E_VERSION" "$(reg_value "$UNINSTALL_KEY" DisplayVersion)"
  expect_eq Publisher "Sorvanta" "$(reg_value "$UNINSTALL_KEY" Publisher)"
  expect_eq URLInfoAbout "$VELQUARIN_E2E_ABOUT_URL" "$(reg_value "$UNINSTALL_KEY" URLInfoAbout)"
  expect_eq HelpLink "$VELQUARIN_E2E_HELP_URL" "$(reg_value "$UNINSTALL_KEY" HelpLink)"
  expect_eq DisplayIcon "\"$LAUNCHER_W\",0" "$(reg_value "$UNINSTALL_KEY" DisplayIcon)"
  expect_eq InstallLocation "$LAUNCHER_DIR_W" "$(reg_value "$UNINSTALL_KEY" InstallLocation)"
  expect_eq UninstallString "\"$LAUNCHER_DIR_W\\Desinstalar.exe\"" \
    "$(reg_value "$UNINSTALL_KEY" UninstallString)"
  local quiet
  quiet="$(reg_value "$UNINSTALL_KEY" QuietUninstallString)"
  expect_eq QuietUninstallString "\"$LAUNCHER_DIR_W\\Desinstalar.exe\" /S" "$quiet"
  local name
  for name in NoModify NoRepair; do
    wine_text reg query "HKCU\\$UNINSTALL_KEY" /v "$name" | grep -qE "REG_DWORD\s+0x1$" ||
      fail "$name is not the DWORD 1"
  done
  local size
  size="$(wine_text reg query "HKCU\\$UNINSTALL_KEY" /v EstimatedSize | sed -n 's/.*REG_DWORD\s*//p')"
  (($(printf '%d' "$size") >= $(du -k "$LAUNCHER_DIR/VelquarinLauncher.exe" | cut -f1) / 2)) ||
    fail "EstimatedSize $size KiB is too small"

  # The Start menu folder: the launcher with the one option, and the player folder.
  local shortcut
  shortcut="$(probe shortcut "$MENU_DIR_W\\Escolher o Flash Player.lnk")" ||
    fail "no \"Escolher o Flash Player\" in the Start menu: $(ls "$MENU_DIR" 2>&1)"
  expect_eq "the shortcut to choose a projector" \
    "target $LAUNCHER_W|arguments --choose-projector|icon $LAUNCHER_W,0" "$(tr '\n' '|' <<<"$shortcut" | sed 's/|$//')"
  shortcut="$(probe shortcut "$MENU_DIR_W\\Abrir a pasta do Flash Player.lnk")" ||
    fail "no \"Abrir a pasta do Flash Player\" in the Start menu"
  grep -qxF "target $VELQUARIN_DIR_W\\player" <<<"$shortcut" || fail "the folder's shortcut: $shortcut"
  expect_eq "the Start menu folder" "Abrir a pasta do Flash Player.lnk|Escolher o Flash Player.lnk|" \
    "$(cd "$MENU_DIR" && printf '%s|' *)"

  # Again over it: an upgrade in place.
  local size_before
  size_before="$(stat -c %s "$LAUNCHER_DIR/VelquarinLauncher.exe")"
  : >"$LAUNCHER_DIR/VelquarinLauncher.exe"
  install_launcher
  expect_eq "the launcher after a second install" "$size_before" \
    "$(stat -c %s "$LAUNCHER_DIR/VelquarinLauncher.exe")"

  # Uninstalled with its quiet command, a projector the user put in player\ stays, and nothing
  # else of the launcher does, its settings included.
  add_projector "$PLAYER_DIR/flashplayer.exe"
  wine reg add "HKCU\\$SETTINGS_KEY" /v FlashProjectorPath /d 'C:\x.exe' /f >/dev/null
  run_launcher "velquarin-local://other?target=x"
  [[ -f "$LOG" ]] || fail "a refused link left no line in $LOG"
  [[ "$quiet" =~ ^\"([^\"]+)\"\ /S$ ]] || fail "cannot run $quiet"
  wine "${BASH_REMATCH[1]}" /S
  # The uninstaller works from a copy of itself.
  wait_for_programs
  [[ ! -e "$LAUNCHER_DIR" ]] || fail "$LAUNCHER_DIR is still there: $(ls -A "$LAUNCHER_DIR")"
  [[ -f "$PLAYER_DIR/flashplayer.exe" ]] || fail "the user's projector was removed"
  expect_no_key "$SCHEME_KEY"
  expect_no_key "$UNINSTALL_KEY"
  expect_no_key "$SETTINGS_KEY"
  [[ ! -e "$MENU_DIR" ]] || fail "the Start menu folder is still there: $(ls -A "$MENU_DIR")"
  [[ ! -e "$(dirname "$LOG")" ]] || fail "the launcher's log is still there: $(ls -A "$(dirname "$LOG")")"

  # With nothing of the user's left, nothing at all stays.
  rm -f "$PLAYER_DIR/flashplayer.exe"
  install_launcher
  wine "$LAUNCHER_DIR/Desinstalar.exe" /S
  wait_for_programs
  [[ ! -e "$VELQUARIN_DIR" ]] || fail "$VELQUARIN_DIR is still there"
  expect_no_key "$SCHEME_KEY"

  # Another program registered the scheme since: its registration stays.
  install_launcher
  local other='"C:\Outro\abrir.exe" "%1"'
  wine reg add "HKCU\\$SCHEME_KEY\\shell\\open\\command" /ve /d "$other" /f >/dev/null
  wine "$LAUNCHER_DIR/Desinstalar.exe" /S
  wait_for_programs
  [[ ! -e "$LAUNCHER_DIR" ]] || fail "$LAUNCHER_DIR is still there"
  expect_eq "another program's command" "$other" "$(reg_value "$SCHEME_KEY\\shell\\open\\command" "")"
}

# The installer as a user sees it: the project's pictures, the finish page saying where the
# projector goes, and its offer to open that folder.
case_installer_pages() {
  local art
  art="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../packaging/icons" && pwd)"
  wine "$VELQUARIN_E2E_INSTALLER" &
  local pid=$!
  wait_texts "$SETUP" "Bem-vindo ao Instalador do $PRODUCT" \
    "Ele é instalado só para você, sem pedir permissão de administrador."
  # Modern UI shows the pictures from its plug-in folder, where it puts them while it runs.
  local temp plugins
  temp="$(unix_path "$(wine_text cmd /c 'echo %TEMP%')")"
  plugins="$(find "$temp" -maxdepth 1 -name 'ns*.tmp' -type d)"
  cmp "$plugins/modern-wizard.bmp" "$art/installer-welcome.bmp" || fail "not our welcome picture"
  cmp "$plugins/modern-header.bmp" "$art/installer-header.bmp" || fail "not our header picture"

  press "$SETUP" "&Instalar"
  # The install page's Next stays disabled until the files are in and it says so.
  wait_texts "$SETUP" "Completado" "button:&Próximo >"
  press "$SETUP" "&Próximo >"
  wait_texts "$SETUP" "Completando a instalação do $PRODUCT" "$VELQUARIN_DIR_W\\player" \
    "Abrir a pasta do Flash Player" "button:&Concluir"
  press "$SETUP" "&Concluir"
  wait "$pid"
  # Left checked, the offer opens the folder (under Wine, in its Explorer window).
  local deadline=$((SECONDS + BOX_WAIT))
  until xdotool search --onlyvisible --name '^player$' >/dev/null; do
    ((SECONDS < deadline)) || fail "the player folder was not opened"
    sleep 0.5
  done
  # Explorer, and nothing else, works in the install's folders, which the uninstaller removes.
  local holding
  holding="$(processes_working_in "$VELQUARIN_DIR")"
  [[ -z "$holding" ]] || fail "these work inside $VELQUARIN_DIR: $holding"
}

case_accepted_link() {
  install_launcher
  register_scheme_for_wine
  add_projector "$PLAYER_DIR/flashplayer.exe"
  local modules="$TMPDIR_CASE/modules"
  VELQUARIN_PROJECTOR_MODULES="$(wine_text winepath -w "$modules")" open_link "$GAME_LINK"
  expect_eq "the launcher's status" 0 "$launcher_status"
  expect_started_once "$PLAYER_DIR/flashplayer.exe" "$GAME"
  # Nothing of a user interface was loaded to start the projector.
  expect_eq "the program that started the projector" velquarinlauncher.exe "$(head -n1 "$modules")"
  local dll
  for dll in user32.dll gdi32.dll comctl32.dll ole32.dll shell32.dll; do
    ! grep -qx "$dll" "$modules" || fail "the launcher loaded $dll: $(tr '\n' ' ' <"$modules")"
  done

  # The standalone download's name, and a target with a query of its own, as it came.
  rm "$PLAYER_DIR/flashplayer.exe"
  add_projector "$PLAYER_DIR/flashplayer_32_sa.exe"
  open_link "$GAME_LINK%3Fa%3D1%26b%3D%2522x%2522"
  expect_eq "the launcher's status" 0 "$launcher_status"
  expect_started_once "$PLAYER_DIR/flashplayer_32_sa.exe" "$GAME?a=1&b=%22x%22"
}

case_refused_links() {
  install_launcher
  register_scheme_for_wine
  add_projector "$PLAYER_DIR/flashplayer.exe"
  local link
  for link in \
    "velquarin-local://launch?target=http%3A%2F%2Fevil.example%2Fspacemap%2Fpreloader.swf" \
    "velquarin-local://other?target=https%3A%2F%2F$S%2Fspacemap%2Fpreloader.swf" \
    "$GAME_LINK\" --evil \"x" \
    "$GAME_LINK\" \"$GAME_LINK" \
    'velquarin-local://launch?"target=http://0.local/spacemap/preloader.swf' \
    'velquarin-local://launch?target=http://0.local/spacemap/preloader.swf"' \
    'velquarin-local://launch?target=http://0.local/spacemap/""preloader.swf'; do
    open_link "$link"
    expect_eq "the launcher's status for $link" 0 "$launcher_status"
  done
  # On the command line: a second argument, none, or ill-formed text.
  run_launcher "$GAME_LINK" extra
  expect_eq "the status with two arguments" 0 "$launcher_status"
  run_launcher
  expect_eq "the status without a link" 0 "$launcher_status"
  run_launcher "$GAME_LINK"$'\xff'
  expect_eq "the status for ill-formed text" 0 "$launcher_status"
  expect_never_started "$PLAYER_DIR/flashplayer.exe"

  # Each refusal is a line of the launcher's log: the time and the rule, never the link.
  local lines
  lines="$(tr -d '\r' <"$LOG")" || fail "no launcher log at $LOG"
  # Two lines above held a quote and a blank, and came as several arguments: no link at all.
  expect_eq "refusals logged" 6 "$(wc -l <<<"$lines")"
  grep -vqE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[+-][0-9]{4} link recusado: [a-z-]+$' \
    <<<"$lines" && fail "a line of another form: $lines"
  grep -qxE '.* link recusado: target-host' <<<"$lines" || fail "no target-host refusal: $lines"
  ! grep -qE 'evil|0\.local|velquarin-local' <<<"$lines" || fail "a link was logged: $lines"
}

case_failure_box() {
  install_launcher
  local code text
  for code in 0xC0000135 3; do
    text="flashplayer.exe terminou com o código $code."
    [[ "$code" == 0xC0000135 ]] && text="flashplayer.exe não pôde começar: falta um arquivo DLL de \
que ele precisa (0xC0000135). Reinstale o Flash Player Projector ou escolha outra cópia."
    add_projector "$PLAYER_DIR/flashplayer.exe" "$code"
    start_launcher "$GAME_LINK"
    expect_box "$CANNOT_OPEN" "$text" "Escolher outro…" "OK"
    # "Escolher outro…" is the default; OK, and Escape with it, ends the launcher.
    if [[ "$code" == 3 ]]; then probe key Velquarin escape; else press Velquarin OK; fi
    wait_launcher
    expect_started_once "$PLAYER_DIR/flashplayer.exe" "$GAME"
  done

  # A file that is no program is never started: it is passed over like a missing one, and with
  # nothing else there the picker asks.
  rm -f "$PLAYER_DIR/flashplayer.exe.exit" "$PLAYER_DIR/flashplayer.exe.record"
  echo "not a program" >"$PLAYER_DIR/flashplayer.exe"
  start_launcher "$GAME_LINK"
  wait_window "$PICKER"
  probe close "$PICKER"
  expect_box "$NOT_FOUND" "$NOT_FOUND_HERE" "Escolher…" OK
  press Velquarin OK
  wait_launcher
}

case_another_pick() {
  install_launcher
  # Each game ends at once: a link again within ten seconds of a running one starts nothing.
  export VELQUARIN_PROJECTOR_LINGER_MS=0
  add_projector "$PLAYER_DIR/flashplayer.exe" 0xC0000135
  local other_w='C:\Jogos\Ação e aventura\flashplayer_32_sa.exe' other
  other="$(unix_path "$other_w")"
  add_projector "$other"

  start_launcher "$GAME_LINK"
  expect_box "$CANNOT_OPEN" "flashplayer.exe não pôde começar: falta um arquivo DLL de que ele \
precisa (0xC0000135). Reinstale o Flash Player Projector ou escolha outra cópia." "Escolher outro…"
  press Velquarin "Escolher outro…"
  wait_texts "$PICKER" "$PICKER_MESSAGE"
  probe pick "$PICKER" "$other_w"
  wait_launcher
  expect_started_once "$other" "$GAME"
  expect_eq "the remembered pick" "$other_w" "$(reg_value "$SETTINGS_KEY" FlashProjectorPath)"

  # The next link goes to the pick first.
  rm -f "$other.record"
  start_launcher "$GAME_LINK"
  wait_launcher
  expect_started_once "$other" "$GAME"
  read_record "$PLAYER_DIR/flashplayer.exe"
  expect_eq "starts of the failing projector" 4 "${#record[@]}"
}

case_first_pick() {
  install_launcher
  # Cancelled: nothing found, nothing stored.
  start_launcher "$GAME_LINK"
  wait_texts "$PICKER" "$PICKER_MESSAGE" "Programas (*.exe)"
  # In front, owned by a window that the taskbar shows, with the launcher's icon.
  expect_presence "$PICKER" "foreground 1" "owner VelquarinPickerOwner" "owner-visible 1" \
    "owner-appwindow 1"
  local launcher_icon
  launcher_icon="$(x_icon Velquarin)"
  probe close "$PICKER"
  expect_box "$NOT_FOUND" "$NOT_FOUND_HERE" "Escolher…" OK
  # A box of its own (a taskbar button), in front, with the same icon.
  expect_presence Velquarin "foreground 1" "toolwindow 0" "owner none"
  expect_eq "the box's icon" "$launcher_icon" "$(x_icon Velquarin)"
  press Velquarin OK
  wait_launcher
  # Not the icon any window gets: a program without the launcher's shows another one.
  wine "$VELQUARIN_E2E_DIALOGS" alert 0 0 Mensagem Texto OK >/dev/null &
  local pid=$!
  wait_window Velquarin
  [[ "$(x_icon Velquarin)" != "$launcher_icon" ]] || fail "the launcher's icon is the default one"
  press Velquarin OK
  wait "$pid"
  ! reg_value "$SETTINGS_KEY" FlashProjectorPath >/dev/null || fail "a cancelled pick was stored"

  # A file that is no .exe does not count.
  local downloads_w downloads
  downloads_w="$(wine_text cmd /c 'echo %USERPROFILE%')\\Downloads"
  downloads="$(unix_path "$downloads_w")"
  mkdir -p "$downloads"
  echo "notes" >"$downloads/flashplayer.txt"
  start_launcher "$GAME_LINK"
  wait_window "$PICKER"
  probe pick "$PICKER" "$downloads_w\\flashplayer.txt"
  expect_box "Este tipo de arquivo não pode ser usado como Flash Player." \
    "Escolha o programa do Flash Player Projector, um arquivo .exe como flashplayer_32_sa.exe." \
    "Escolher outro…" Cancelar
  press Velquarin Cancelar
  # Cancelar there is as cancelling the picker.
  expect_box "$NOT_FOUND" "$NOT_FOUND_HERE" "Escolher…" OK
  press Velquarin OK
  wait_launcher
  ! reg_value "$SETTINGS_KEY" FlashProjectorPath >/dev/null || fail "a .txt pick was stored"

  # A program counts, whatever the case of its extension. Picked in Downloads, it is copied into
  # the player folder, and the copy starts at once, in its own folder, and is remembered. This
  # game ends at once.
  export VELQUARIN_PROJECTOR_LINGER_MS=0
  add_projector "$downloads/FlashPlayer.EXE"
  start_launcher "$GAME_LINK"
  wait_window "$PICKER"
  probe pick "$PICKER" "$downloads_w\\FlashPlayer.EXE"
  wait_launcher
  expect_started_once "$PLAYER_DIR/FlashPlayer.EXE" "$GAME"
  expect_never_started "$downloads/FlashPlayer.EXE"
  expect_eq "the remembered pick" "$VELQUARIN_DIR_W\\player\\FlashPlayer.EXE" \
    "$(reg_value "$SETTINGS_KEY" FlashProjectorPath)"
  cmp -s "$downloads/FlashPlayer.EXE" "$PLAYER_DIR/FlashPlayer.EXE" || fail "the copy differs"
  # Downloads cleaned: the copy still starts (its first game has ended, so this is no double
  # click).
  rm -f "$downloads/FlashPlayer.EXE" "$PLAYER_DIR/FlashPlayer.EXE.record"
  start_launcher "$GAME_LINK"
  wait_launcher
  expect_started_once "$PLAYER_DIR/FlashPlayer.EXE" "$GAME"
}

# The launcher itself, its installer (as the browser saved it in Downloads) and its uninstaller
# are refused as the projector, each with what it is; nothing is remembered.
case_own_programs_refused() {
  install_launcher
  local downloads_w downloads
  downloads_w="$(wine_text cmd /c 'echo %USERPROFILE%')\\Downloads"
  downloads="$(unix_path "$downloads_w")"
  mkdir -p "$downloads"
  cp "$VELQUARIN_E2E_INSTALLER" "$downloads/VelquarinLauncher-$VELQUARIN_E2E_VERSION-setup.exe"
  cp "$VELQUARIN_E2E_INSTALLER" "$downloads/programa.exe"
  local pick what
  for pick in "$LAUNCHER_W|Este é o próprio Inicializador Velquarin, não o Flash Player." \
    "$downloads_w\\VelquarinLauncher-$VELQUARIN_E2E_VERSION-setup.exe|Este é o instalador do \
Inicializador Velquarin, não o Flash Player." \
    "$downloads_w\\programa.exe|Este programa faz parte do Inicializador Velquarin, não é o Flash \
Player." \
    "$LAUNCHER_DIR_W\\Desinstalar.exe|Este é o desinstalador do Inicializador Velquarin, não o \
Flash Player."; do
    what="${pick#*|}"
    start_launcher "$GAME_LINK"
    wait_window "$PICKER"
    probe pick "$PICKER" "${pick%%|*}"
    expect_box "$what" "Escolha o programa do Flash Player Projector, como flashplayer_32_sa.exe." \
      "Escolher outro…" Cancelar
    press Velquarin Cancelar
    expect_box "$NOT_FOUND" "$NOT_FOUND_HERE" "Escolher…" OK
    press Velquarin OK
    wait_launcher
  done
  ! reg_value "$SETTINGS_KEY" FlashProjectorPath >/dev/null || fail "the launcher's own program was stored"
  [[ -e "$PLAYER_DIR/programa.exe" ]] && fail "a refused pick was copied"
  return 0
}

# Two clicks at once on "Jogar" start one game; another target starts its own.
case_one_game_per_click() {
  install_launcher
  add_projector "$PLAYER_DIR/flashplayer.exe"
  export VELQUARIN_PROJECTOR_LINGER_MS=20000
  start_launcher "$GAME_LINK"
  local first="$launcher_pid"
  start_launcher "$GAME_LINK"
  wait_launcher
  launcher_pid="$first"
  wait_launcher
  expect_started_once "$PLAYER_DIR/flashplayer.exe" "$GAME"
  local last_start
  last_start="$(unix_path "$LOCAL_APP_DATA\\Velquarin\\last-start")"
  [[ -s "$last_start" ]] || fail "no record of the start"
  grep -q "$S" "$last_start" && fail "the record holds the address"
  rm -f "$PLAYER_DIR/flashplayer.exe.record"
  run_launcher "${GAME_LINK}%3Flang%3Dpt-BR"
  expect_started_once "$PLAYER_DIR/flashplayer.exe" "$GAME?lang=pt-BR"
  return 0
}

case_remembered_pick() {
  install_launcher
  # Each game ends at once: a link again within ten seconds of a running one starts nothing.
  export VELQUARIN_PROJECTOR_LINGER_MS=0
  add_projector "$PLAYER_DIR/flashplayer.exe"
  local mine_w='C:\Jogos\flashplayer.exe' mine
  mine="$(unix_path "$mine_w")"
  add_projector "$mine"

  wine reg add "HKCU\\$SETTINGS_KEY" /v FlashProjectorPath /d "$mine_w" /f >/dev/null
  run_launcher "$GAME_LINK"
  expect_started_once "$mine" "$GAME"
  expect_never_started "$PLAYER_DIR/flashplayer.exe"

  # An expandable value, expanded from the launcher's environment.
  rm "$mine.record"
  wine reg add "HKCU\\$SETTINGS_KEY" /v FlashProjectorPath /t REG_EXPAND_SZ \
    /d '%SystemDrive%\Jogos\flashplayer.exe' /f >/dev/null
  run_launcher "$GAME_LINK"
  expect_started_once "$mine" "$GAME"

  # A share that answers, without the projector, and a server that is not there: passed over.
  # (Wine's \\server\share is a folder under dosdevices/unc; Wine starts no program from one.)
  mkdir -p "$WINEPREFIX/dosdevices/unc/fileserver" "$TMPDIR_CASE/share"
  ln -s "$TMPDIR_CASE/share" "$WINEPREFIX/dosdevices/unc/fileserver/jogos"
  local remembered
  for remembered in '\\fileserver\jogos\flashplayer.exe' '\\nenhum\jogos\flashplayer.exe'; do
    wine reg add "HKCU\\$SETTINGS_KEY" /v FlashProjectorPath /d "$remembered" /f >/dev/null
    run_launcher "$GAME_LINK"
    expect_started_once "$PLAYER_DIR/flashplayer.exe" "$GAME"
    rm "$PLAYER_DIR/flashplayer.exe.record"
  done

  # A remembered path that has gone, or a value of another type, is passed over.
  wine reg add "HKCU\\$SETTINGS_KEY" /v FlashProjectorPath /d 'C:\Jogos\sumiu.exe' /f >/dev/null
  run_launcher "$GAME_LINK"
  expect_started_once "$PLAYER_DIR/flashplayer.exe" "$GAME"
  rm "$PLAYER_DIR/flashplayer.exe.record"
  wine reg add "HKCU\\$SETTINGS_KEY" /v FlashProjectorPath /t REG_DWORD /d 1 /f >/dev/null
  run_launcher "$GAME_LINK"
  expect_started_once "$PLAYER_DIR/flashplayer.exe" "$GAME"
  read_record "$mine"
  expect_eq "starts of the remembered projector" 4 "${#record[@]}"
}

# The platform's dialogs on their own: which button Return, Escape and closing mean, and the
# picker's cancel and pick.
case_dialog_keys() {
  local key expected result
  for key in return:1 escape:0 close:0 click:2; do
    wine_text "$VELQUARIN_E2E_DIALOGS" alert 1 0 "Mensagem" "Texto" Um Dois Três >"$TMPDIR_CASE/out" &
    local pid=$!
    expected="${key#*:}"
    wait_texts Velquarin Mensagem Texto
    case "${key%%:*}" in
      close) probe close Velquarin ;;
      click) press Velquarin Três ;;
      *) probe key Velquarin "${key%%:*}" ;;
    esac
    wait "$pid"
    result="$(cat "$TMPDIR_CASE/out")"
    expect_eq "the button for ${key%%:*}" "$expected" "$result"
  done

  # Without Common Controls 6: the plain box, with the texts and OK, which means the cancel button.
  wine_text "$VELQUARIN_E2E_DIALOGS" plain-alert 1 2 "Mensagem" "Texto" Um Dois Três \
    >"$TMPDIR_CASE/out" &
  pid=$!
  wait_texts Velquarin Mensagem Texto
  ! grep -q '^Button|.*|Um$' <<<"$box_texts" || fail "the plain box has the task dialog's buttons"
  press Velquarin OK
  wait "$pid"
  expect_eq "the plain box's answer" 2 "$(cat "$TMPDIR_CASE/out")"

  wine_text "$VELQUARIN_E2E_DIALOGS" open "Título" "Mensagem do seletor" >"$TMPDIR_CASE/out" &
  pid=$!
  wait_texts "Título" "Mensagem do seletor"
  probe close "Título"
  wait "$pid"
  expect_eq "a cancelled picker" "result 0" "$(cat "$TMPDIR_CASE/out")"

  local file_w='C:\Jogos\São Paulo\flashplayer.exe'
  add_projector "$(unix_path "$file_w")"
  wine_text "$VELQUARIN_E2E_DIALOGS" open "Título" "Mensagem" >"$TMPDIR_CASE/out" &
  pid=$!
  wait_window "Título"
  probe pick "Título" "$file_w"
  wait "$pid"
  expect_eq "a pick" "result 1|$file_w|" "$(tr '\n' '|' <"$TMPDIR_CASE/out")"
}

# The issue of a remembered batch file: stored as the projector, it would run through cmd.exe,
# and a "&" in an accepted target would run a second command. It is passed over like a missing
# projector and stays remembered.
case_remembered_batch_file() {
  install_launcher
  local batch_w='C:\Jogos\flashplayer.bat' batch
  batch="$(unix_path "$batch_w")"
  mkdir -p "$(dirname "$batch")"
  printf '@echo off\r\necho %%* >"%%~dp0batch-ran.txt"\r\n' >"$batch"
  wine reg add "HKCU\\$SETTINGS_KEY" /v FlashProjectorPath /d "$batch_w" /f >/dev/null
  local link="$GAME_LINK%3Fa%3D1%26echo%3Dx"

  # With no projector elsewhere: the picker, as for nothing remembered.
  start_launcher "$link"
  wait_window "$PICKER"
  probe close "$PICKER"
  expect_box "$NOT_FOUND" "$NOT_FOUND_HERE" "Escolher…" OK
  press Velquarin OK
  wait_launcher
  [[ ! -e "$(dirname "$batch")/batch-ran.txt" ]] || fail "the batch file ran"

  # With one beside the launcher, that one.
  add_projector "$PLAYER_DIR/flashplayer.exe"
  run_launcher "$link"
  expect_eq "the launcher's status" 0 "$launcher_status"
  expect_started_once "$PLAYER_DIR/flashplayer.exe" "$GAME?a=1&echo=x"
  [[ ! -e "$(dirname "$batch")/batch-ran.txt" ]] || fail "the batch file ran"
  expect_eq "the remembered value" "$batch_w" "$(reg_value "$SETTINGS_KEY" FlashProjectorPath)"
}

# Windows' sentences name the projector where they have a place for it; the launcher's own name
# the common NTSTATUS endings.
case_system_sentences() {
  install_launcher
  add_unloadable_program "$PLAYER_DIR/flashplayer.exe"
  start_launcher "$GAME_LINK"
  # Wine's own text for ERROR_BAD_EXE_FORMAT, "%1" filled in.
  wait_texts Velquarin "$CANNOT_OPEN" "Bad EXE format for flashplayer.exe."
  expect_no_insert
  press Velquarin OK
  wait_launcher

  local code text
  for code in 0xC000007B 0xC0000142 0xC0000005; do
    add_projector "$PLAYER_DIR/flashplayer.exe" "$code"
    case "$code" in
      0xC000007B) text="flashplayer.exe não pôde começar: ele, ou uma DLL de que precisa, foi feito \
para outro tipo de processador (0xC000007B)." ;;
      0xC0000142) text="flashplayer.exe não pôde começar: uma DLL de que ele precisa falhou ao \
iniciar (0xC0000142). Reinicie o computador e tente de novo." ;;
      *) text="flashplayer.exe parou por um erro de acesso à memória (0xC0000005). Tente de novo \
ou escolha outra cópia do Flash Player Projector." ;;
    esac
    start_launcher "$GAME_LINK"
    expect_box "$CANNOT_OPEN" "$text" "Escolher outro…" OK
    press Velquarin OK
    wait_launcher
  done
}

# Each option, as a player or support would use it: in a box, since the launcher has no console.
case_options() {
  install_launcher
  register_scheme_for_wine

  run_launcher_shown() { # ARGUMENT...: waits for its box, which the caller reads and closes
    start_launcher "$@"
    wait_window Velquarin
  }
  close_information() { # STATUS
    press Velquarin OK
    launcher_status=0
    wait "$launcher_pid" || launcher_status=$?
    expect_eq "the status of the option" "$1" "$launcher_status"
  }

  run_launcher_shown --version
  expect_information "$PRODUCT $VELQUARIN_E2E_VERSION"
  close_information 0

  run_launcher_shown --help
  expect_information "Uso: VelquarinLauncher.exe LINK" "  ou: VelquarinLauncher.exe OPÇÃO"
  local option
  for option in --help --version --choose-projector --forget-projector "--check-link LINK" --status; do
    grep -q "^  $option " <<<"$box_texts" || fail "the help does not list $option: $box_texts"
  done
  close_information 0

  run_launcher_shown --check-link "$GAME_LINK"
  expect_information "aceito: $GAME"
  close_information 0
  run_launcher_shown --check-link \
    "velquarin-local://launch?target=https%3A%2F%2Fevil.example%2Fspacemap%2Fpreloader.swf"
  grep -q '^recusado: target-host: ' <<<"$(cut -d'|' -f3- <<<"$box_texts")" ||
    fail "no refusal: $box_texts"
  close_information 1
  [[ ! -e "$LOG" ]] || fail "a check is no refused link: $(cat "$LOG")"

  run_launcher_shown --nenhuma
  expect_information "Opção desconhecida ou incompleta: --nenhuma"
  close_information 2

  # What runs where, the handler the shell reads, the remembered projector and the places.
  local mine_w='C:\Jogos\flashplayer.exe'
  add_projector "$(unix_path "$mine_w")"
  wine reg add "HKCU\\$SETTINGS_KEY" /v FlashProjectorPath /d "$mine_w" /f >/dev/null
  wine reg add "HKCU\\$SETTINGS_KEY" /v Outro /d "fica" /f >/dev/null
  run_launcher_shown --status
  expect_information "$PRODUCT $VELQUARIN_E2E_VERSION" "Programa: $LAUNCHER_W" \
    "Links velquarin-local abertos por: \"$LAUNCHER_W\" \"%1\" (este Inicializador)" \
    "Flash Player lembrado: $mine_w (passa na verificação)" \
    "Flash Player que será usado: $mine_w" \
    "Configurações: HKEY_CURRENT_USER\\$SETTINGS_KEY" "Registro do Inicializador: $LOG_W"
  close_information 0
  # Another program registered, and a remembered file that is no program.
  wine reg add 'HKCR\velquarin-local\shell\open\command' /ve /d '"C:\Outro\abrir.exe" "%1"' /f \
    >/dev/null
  echo "not a program" >"$(unix_path "$mine_w")"
  run_launcher_shown --status
  wait_texts Velquarin "Links velquarin-local abertos por: \"C:\\Outro\\abrir.exe\" \"%1\" (outro programa)" \
    "Flash Player lembrado: $mine_w (não passa na verificação)" \
    "Flash Player que será usado: nenhum; o Inicializador vai pedir um"
  close_information 0

  run_launcher_shown --forget-projector
  expect_information "O Flash Player lembrado ($mine_w) foi esquecido. No próximo jogo, o Inicializador \
vai procurá-lo de novo."
  close_information 0
  ! reg_value "$SETTINGS_KEY" FlashProjectorPath >/dev/null || fail "the projector is still remembered"
  expect_eq "the other value" fica "$(reg_value "$SETTINGS_KEY" Outro)"
  run_launcher_shown --forget-projector
  expect_information "Nenhum Flash Player estava lembrado."
  close_information 0

  # The Start menu's "Escolher o Flash Player", opened as Explorer opens it: the picker, then the
  # pick remembered, and nothing started.
  local picked_w='C:\Jogos\Novo\flashplayer_32_sa.exe' picked
  picked="$(unix_path "$picked_w")"
  add_projector "$picked"
  wine start "$MENU_DIR_W\\Escolher o Flash Player.lnk" &
  local shortcut_pid=$!
  wait_window "$PICKER"
  probe pick "$PICKER" "$picked_w"
  expect_box "Flash Player escolhido" "Os próximos jogos serão abertos com $picked_w." OK
  press Velquarin OK
  wait "$shortcut_pid"
  probe gone Velquarin "$BOX_WAIT" || fail "the box stayed"
  expect_eq "the remembered pick" "$picked_w" "$(reg_value "$SETTINGS_KEY" FlashProjectorPath)"
  expect_never_started "$picked"
}

# Two links clicked at once with nothing to start: one picker. The second launcher shows nothing
# and ends; one that has nothing to show is never held back.
case_two_launchers() {
  install_launcher
  start_launcher "$GAME_LINK"
  local first_pid="$launcher_pid"
  wait_window "$PICKER"

  run_launcher "$GAME_LINK"
  expect_eq "the second launcher's status" 1 "$launcher_status"
  expect_eq "pickers shown" 1 "$(probe count "$PICKER")"
  expect_eq "boxes shown" 0 "$(probe count Velquarin)"
  run_launcher --version
  expect_eq "boxes shown for an option" 0 "$(probe count Velquarin)"

  add_projector "$PLAYER_DIR/flashplayer.exe"
  run_launcher "$GAME_LINK"
  expect_eq "the status of a launcher with nothing to show" 0 "$launcher_status"
  expect_started_once "$PLAYER_DIR/flashplayer.exe" "$GAME"

  # The first goes on as if alone.
  probe close "$PICKER"
  expect_box "$NOT_FOUND" "$NOT_FOUND_HERE" "Escolher…" OK
  press Velquarin OK
  launcher_pid="$first_pid"
  wait_launcher
  # Gone with it: the next launcher shows its box.
  start_launcher --version
  expect_information "$PRODUCT $VELQUARIN_E2E_VERSION"
  press Velquarin OK
  wait_launcher
}

# A build with a download (tests/windows/download_launcher.cpp in place of the installed
# launcher): with no projector the box offers it first; "Baixar o Flash Player" shows the progress
# window while WinHTTP fetches the test projector from a loopback server over http, which is put
# into the player folder under its name, started on the target and remembered.
case_download() {
  install_launcher
  cp "$VELQUARIN_E2E_DOWNLOAD_LAUNCHER" "$LAUNCHER_DIR/VelquarinLauncher.exe"
  local served="$TMPDIR_CASE/flashplayer_32_sa.exe" ready="$TMPDIR_CASE/ready"
  cp "$VELQUARIN_E2E_PROJECTOR" "$served"
  python3 "$VELQUARIN_E2E_DOWNLOAD_SERVER" --file "$served" --ready "$ready" \
    --port "$VELQUARIN_E2E_DOWNLOAD_PORT" --delay 3 >/dev/null 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null; rm -rf "$TMPDIR_CASE"' EXIT
  for _ in $(seq 300); do
    [[ -s "$ready" ]] && break
    kill -0 "$server_pid" 2>/dev/null || { echo "SKIP: port $VELQUARIN_E2E_DOWNLOAD_PORT is taken"; exit 77; }
    sleep 0.1
  done
  start_launcher "$GAME_LINK"
  expect_box "$NOT_FOUND" "O Flash Player pode ser baixado agora, ou você pode escolher um que já tenha." \
    "Baixar o Flash Player" "Escolher…" Cancelar
  probe click Velquarin "Baixar o Flash Player"
  wait_window "Baixando o Flash Player"
  expect_text Cancelar
  wait_launcher
  local projector="$PLAYER_DIR/flashplayer_32_sa.exe"
  cmp -s "$VELQUARIN_E2E_PROJECTOR" "$projector" || fail "the downloaded projector is not at $projector"
  expect_started_once "$projector" "$GAME"
  expect_eq "the remembered projector" "$VELQUARIN_DIR_W\\player\\flashplayer_32_sa.exe" \
    "$(reg_value "$SETTINGS_KEY" FlashProjectorPath)"
  expect_eq "the player folder" "flashplayer_32_sa.exe flashplayer_32_sa.exe.record" \
    "$(find "$PLAYER_DIR" -mindepth 1 -printf '%f\n' | sort | paste -sd ' ')"
}

# Installing or uninstalling while a launcher shows its picker (it holds the one-box mutex): asked
# in a box, Cancelar leaves everything as it was and OK goes on once the launcher has ended; a
# silent install or uninstall waits for it. The running launcher is never replaced or removed.
case_busy_launcher() {
  install_launcher
  local busy="O $PRODUCT está aberto: uma janela dele, como a escolha do Flash Player ou um \
aviso, espera por você." setup="Instalação do $PRODUCT" removal="Desinstalação do $PRODUCT"
  rm "$LAUNCHER_DIR/Desinstalar.exe" # what an install writes again, and only then
  start_launcher "$GAME_LINK"
  wait_window "$PICKER"

  local status=0
  wine "$VELQUARIN_E2E_INSTALLER" &
  local setup_pid=$!
  wait_texts "$setup" "$busy" \
    "Feche essa janela e clique em OK para continuar a instalação, ou em Cancelar para sair."
  probe key "$setup" escape
  wait "$setup_pid" || status=$?
  expect_eq "the installer's status when left" 1 "$status"
  [[ ! -e "$LAUNCHER_DIR/Desinstalar.exe" ]] || fail "the installer went on after Cancelar"

  # Silent: it waits while the picker shows, and installs once the launcher has ended.
  wine "$VELQUARIN_E2E_INSTALLER" /S &
  setup_pid=$!
  wait_for_process_named "$(basename "$VELQUARIN_E2E_INSTALLER")"
  sleep 3 # the time it would take to install
  [[ ! -e "$LAUNCHER_DIR/Desinstalar.exe" ]] || fail "the silent installer did not wait"
  probe close "$PICKER"
  expect_box "$NOT_FOUND" "$NOT_FOUND_HERE" "Escolher…" OK
  press Velquarin OK
  wait_launcher
  status=0
  wait "$setup_pid" || status=$?
  expect_eq "the silent installer's status" 0 "$status"
  [[ -f "$LAUNCHER_DIR/Desinstalar.exe" ]] || fail "the silent installer installed nothing"

  # The uninstaller the same way: asked and left, then silent and waiting.
  start_launcher "$GAME_LINK"
  wait_window "$PICKER"
  wine "$LAUNCHER_DIR/Desinstalar.exe"
  wait_texts "$removal" "$busy" \
    "Feche essa janela e clique em OK para continuar a desinstalação, ou em Cancelar para sair."
  probe key "$removal" escape
  probe gone "$removal" "$BOX_WAIT" || fail "the uninstaller's box stayed"
  [[ -f "$LAUNCHER_DIR/VelquarinLauncher.exe" ]] || fail "the uninstaller went on after Cancelar"
  wine "$LAUNCHER_DIR/Desinstalar.exe" /S
  # It works from a copy of itself in a folder ~nsu….tmp of the temporary folder.
  wait_for_process_named '\~nsu'
  sleep 3
  [[ -f "$LAUNCHER_DIR/VelquarinLauncher.exe" ]] || fail "the silent uninstaller did not wait"
  probe close "$PICKER"
  expect_box "$NOT_FOUND" "$NOT_FOUND_HERE" "Escolher…" OK
  press Velquarin OK
  wait_launcher
  wait_for_programs
  [[ ! -e "$LAUNCHER_DIR" ]] || fail "$LAUNCHER_DIR is still there: $(ls -A "$LAUNCHER_DIR")"
  expect_no_key "$UNINSTALL_KEY"
}

# Waits until a process of this prefix runs a program whose path holds NAME.
wait_for_process_named() { # NAME
  local deadline=$((SECONDS + BOX_WAIT)) pid command_line
  for ((;;)); do
    for pid in $(prefix_processes); do
      command_line="$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")" || continue
      [[ "${command_line,,}" != *"${1,,}"* ]] || return 0
    done
    ((SECONDS < deadline)) || fail "no process runs $1"
    sleep 0.2
  done
}

TMPDIR_CASE="$(mktemp -d)"
trap 'rm -rf "$TMPDIR_CASE"' EXIT
if [[ $# -ne 1 ]] || ! declare -F "case_$1" >/dev/null; then
  echo "usage: windows_e2e.bash CASE (one of: $(declare -F | sed -n 's/^declare -f case_//p' | tr '\n' ' '))" >&2
  exit 64
fi
"case_$1"
echo "PASS: $1"
