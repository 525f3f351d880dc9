#!/usr/bin/env bash
# The site's pages in a real browser: browser_e2e.bash BROWSER CASE, BROWSER chromium or firefox.
# CTest runs each in a tests/support/desktop-sandbox with a display of its own. The pages are
# served on 127.0.0.1 by report_server.py, which gives them a target holding "&", "#", an escape
# and a quote, and a reporter that posts what the page did; the browser runs on a throwaway
# profile, and the "Jogar" button (or the link to the panel) is pressed with a key, a user gesture
# as a click is.
#   launcher    the example page, the installed Linux launcher the scheme's handler: the press
#               starts the projector with exactly the target, the button says "Abrindo o jogo…"
#               for the wait, and no install panel shows;
#   no_handler  the example page, nothing handles the scheme: the button says "Abrindo o jogo…"
#               for the wait and the panel shows after it, with the Linux downloads first and the
#               focus in it; Escape closes it with the focus back on the button;
#   panel_link  the lines docs/site.md gives a site, on a page of their own: the press of
#               "Ainda não tem o Inicializador Velquarin?" shows the panel, opening no link, with
#               the .deb's checksum behind its summary; Escape gives the focus back to the link.
# Both browsers ask before they hand a link to another program. Chromium's
# AutoLaunchProtocolsFromOrigins policy and Firefox's handler preferences answer for the page's
# origin beforehand; Chromium reads policies only from a folder of the machine's, so the chromium
# cases run through chromium-policy-guard, which gives them a file there for this run alone.
# shellcheck source=../e2e/e2e_lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.bash"

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly HERE
readonly S="$VELQUARIN_SERVICE_DOMAIN"
readonly TARGET="https://$S/spacemap/preloader.swf?lang=pt-BR&sid=a%2Bb&nome='x'#inicio"
readonly OPENING="Abrindo o jogo…"
DEB_SHA256="$(printf 'velquarin-browser-test' | sha256sum | cut -d ' ' -f 1)"
readonly DEB_SHA256

browser="${1:-}"
case_name="${2:-}"
server_pid=""
browser_pid=""
policy=""

# Called only from the trap below.
# shellcheck disable=SC2317
descendants() { # PID
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}

# Reached through the trap, which shellcheck does not follow.
# shellcheck disable=SC2317
clean_up() {
  if [[ -n "$browser_pid" ]]; then
    # The browser and all its helpers, found before any of them ends, so that none writes to the
    # profile once the sandbox removes it.
    local pids
    read -r -a pids <<<"$browser_pid $(descendants "$browser_pid")"
    kill -KILL "${pids[@]}" 2>/dev/null
    wait "$browser_pid" 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "${pids[@]}" 2>/dev/null || break
      sleep 0.1
    done
  fi
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [[ -n "$policy" ]] && rm -f -- "$policy"
  return 0
}
trap clean_up EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# write_policy ORIGIN: lets the page at ORIGIN open the scheme without Chromium's prompt, in the
# file that chromium-policy-guard gives this run.
write_policy() {
  [[ -n "${VELQUARIN_CHROMIUM_POLICY:-}" ]] || { fail "run the chromium cases through chromium-policy-guard"; finish; }
  policy="$VELQUARIN_CHROMIUM_POLICY"
  printf '{"AutoLaunchProtocolsFromOrigins": [{"protocol": "velquarin-local", "allowed_origins": ["%s"]}]}\n' \
    "$1" >"$policy" || { fail "cannot write $policy"; finish; }
}

# A throwaway Firefox profile that opens the page and nothing else, and hands the scheme to the
# system's handler without asking (action 4).
write_firefox_profile() {
  local profile="$1"
  mkdir -p "$profile"
  cat >"$profile/user.js" <<'EOF'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.normandy.enabled", false);
user_pref("network.protocol-handler.external.velquarin-local", true);
user_pref("network.protocol-handler.warn-external.velquarin-local", false);
EOF
  echo '{"defaultHandlersVersion": {}, "mimeTypes": {}, "schemes": {"velquarin-local": {"action": 4, "ask": false}}}' \
    >"$profile/handlers.json"
}

start_browser() { # URL
  local log="$HOME/browser.log"
  if [[ "$browser" == chromium ]]; then
    local flags=(--user-data-dir="$HOME/chromium-profile" --no-first-run --no-default-browser-check
      --disable-background-networking --disable-component-update --disable-sync --disable-quic
      --disable-gpu --password-store=basic "--window-position=0,0" "--window-size=1024,768")
    # Its sandbox cannot start as root; a player's browser keeps it. A container's /dev/shm (CI's is
    # 64 MiB) is too small for it.
    (($(id -u) == 0)) && flags+=(--no-sandbox)
    flags+=(--disable-dev-shm-usage)
    chromium "${flags[@]}" "$1" </dev/null >"$log" 2>&1 &
  else
    write_firefox_profile "$HOME/firefox-profile"
    firefox-esr --no-remote --profile "$HOME/firefox-profile" "$1" </dev/null >"$log" 2>&1 &
  fi
  browser_pid=$!
}

# wait_report PATTERN SECONDS: the first report line matching PATTERN (an extended regex), or
# status 1 when none came in time.
wait_report() {
  local deadline=$((SECONDS + $2)) line
  while :; do
    line="$(grep -E -m 1 -- "$1" "$report" 2>/dev/null)" && { echo "$line"; return 0; }
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# report_line PATTERN: the number of the first report line matching PATTERN, or nothing.
report_line() { grep -n -E -m 1 -- "$1" "$report" | cut -d : -f 1; }

# Whether the page has the focus, as its last focus, blur or ready line says.
page_has_focus() {
  local last
  last="$(grep -E '^(focus|blur|ready focus=(true|false))$' "$report" | tail -n 1)"
  [[ "$last" == focus || "$last" == "ready focus=true" ]]
}

show_reports() { sed 's/^/  page: /' "$report" >&2; }

give_up() {
  fail "$1"
  show_reports
  tail -n 20 "$HOME/browser.log" | sed 's/^/  browser: /' >&2
  finish
}

# Installs the build into ~/.local with the stand-in projector, and makes its desktop entry the
# scheme's handler, as the .deb does for every user.
install_launcher() {
  local prefix="$HOME/.local"
  # The end-to-end cases install the same build at the same time, each keeping the one manifest.
  {
    flock 9
    cmake --install "$VELQUARIN_E2E_BUILD_DIR" --prefix "$prefix" >/dev/null
  } 9>"$VELQUARIN_E2E_BUILD_DIR/e2e-install.lock" || { fail "cmake --install failed"; finish; }
  local player="$prefix/lib/velquarin/player"
  mkdir -p "$player"
  cp "$VELQUARIN_E2E_PROJECTOR" "$player/recording-projector"
  cp "$HERE/stand-in-projector" "$player/flashplayer"
  update-desktop-database "$prefix/share/applications" || fail "update-desktop-database failed"
  xdg-mime default velquarin-launcher.desktop x-scheme-handler/velquarin-local
}

case "$browser" in
  chromium) program=chromium ;;
  firefox) program=firefox-esr ;;
  *) program="" ;;
esac
if [[ -z "$program" || ! "$case_name" =~ ^(launcher|no_handler|panel_link)$ ]]; then
  echo "usage: $0 chromium|firefox launcher|no_handler|panel_link" >&2
  exit 2
fi
command -v "$program" >/dev/null ||
  skip "$program is not installed (scripts/install-deps installs it where the system's packages have it)"
[[ -n "${DESKTOP_SANDBOX:-}" && -n "${DISPLAY:-}" && -f "${VELQUARIN_WEB_SITE:-}/velquarin-jogar.wasm" ]] || {
  echo "run me inside tests/support/desktop-sandbox --display, with VELQUARIN_WEB_SITE" >&2
  exit 2
}

# The account's own handlers only, not the machine's (a launcher installed there would be found).
# On GNOME xdg-open asks GIO, as Firefox does; without a desktop it would hand a link that nothing
# handles to a web browser.
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_DATA_DIRS="$HOME/.local/share" XDG_CURRENT_DESKTOP=GNOME
# No session bus, as in the sandbox, and none started on the way: GLib would start one for the
# display (and desktop portals on it) that outlive the case.
export DBUS_SESSION_BUS_ADDRESS=disabled:
[[ "$case_name" == launcher ]] && install_launcher
export VELQUARIN_PROJECTOR_RECORD="$HOME/record"

report="$HOME/report"
: >"$report"
server_options=()
# On a busy machine the projector's window may take longer than the page's usual guess to come
# up; the longest wait a site may give keeps the case about the launcher, not the machine.
[[ "$case_name" == launcher ]] && server_options+=(--wait-ms 10000)
python3 "$HERE/report_server.py" "$VELQUARIN_WEB_SITE" "$report" "$S" "$TARGET" "$DEB_SHA256" \
  "${server_options[@]}" >"$HOME/server.out" 2>&1 &
server_pid=$!
deadline=$((SECONDS + 30))
while ((SECONDS < deadline)); do
  page="$(head -n 1 "$HOME/server.out")"
  [[ "$page" == http://* ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[[ "$page" == http://* ]] || give_up "the server did not start: $(cat "$HOME/server.out")"
origin="${page%/example/*}"
[[ "$case_name" == panel_link ]] && page="$origin/docs-lines.html?press=panel-link"

[[ "$browser" == chromium ]] && write_policy "$origin"
start_browser "$page"
wait_report '^ready ' 60 >/dev/null || give_up "the page did not get ready"
grep -q '^broken' "$report" && give_up "the page's module did not load"
window="$(wait_for_window '.*Sorvanta.*' 30)" || give_up "no browser window titled Sorvanta"
# Only a page without the focus is given it: focusing the window of a page that has it makes the
# browser take it away and give it back, which may reach the page after the press.
page_has_focus || xdotool windowfocus --sync "$window" 2>/dev/null
deadline=$((SECONDS + 30))
until page_has_focus; do
  ((SECONDS < deadline)) || give_up "the page did not get the focus"
  sleep 0.1
done
xdotool key Return
wait_report '^click$' 30 >/dev/null || give_up "the key did not press the button"

# expect_opening_state: the button said "Abrindo o jogo…" after the press and then "Jogar" again.
expect_opening_state() {
  local opening back
  wait_report '^label Jogar$' 30 >/dev/null || give_up "the button did not say Jogar again after the wait"
  opening="$(report_line "^label $OPENING\$")"
  back="$(report_line '^label Jogar$')"
  [[ -n "$opening" && "$opening" -gt "$(report_line '^click$')" && "$opening" -lt "$back" ]] ||
    fail "the button did not say $OPENING between the press and the end of the wait"
}

# expect_panel_lists FIRST OTHERS: the panel's downloads, those shown first and those behind
# "Outros sistemas", and the focus in it.
expect_panel_lists() {
  expect_eq "the panel's first downloads" "first=$1" "$(grep -o 'first=[^ ]*' <<<"$panel")"
  expect_eq "the downloads behind Outros sistemas" "others=$2" "$(grep -o 'others=[^ ]*' <<<"$panel")"
  expect_eq "the focus when the panel shows" focus=inside "$(grep -o 'focus=[^ ]*' <<<"$panel")"
}

case "$case_name" in
  launcher)
    # The browser, xdg-open, the launcher and the projector each start in turn: on a busy machine
    # that takes longer than the record's own reader waits.
    deadline=$((SECONDS + 30))
    until [[ -s "$VELQUARIN_PROJECTOR_RECORD" ]] || ((SECONDS >= deadline)); do sleep 0.1; done
    expect_one_start "the press" "$VELQUARIN_PROJECTOR_RECORD" "$TARGET" "the projector"
    # Once the button says Jogar again the wait is over, and a panel would have shown before it.
    expect_opening_state
    panel="$(grep -m 1 '^panel' "$report")" && fail "the install panel showed though the launcher ran: $panel"
    ;;
  no_handler)
    panel="$(wait_report '^panel ' 30)" || give_up "no install panel"
    expect_opening_state
    after="$(sed -n 's/.* after=\([0-9-]*\) .*/\1/p' <<<"$panel")"
    # Not before the page's wait is over; how long after it depends on how busy the machine is.
    ((after >= 2500)) || fail "the panel showed $after ms after the press, before the 2.5 s wait was over"
    expect_panel_lists deb,rpm,archive windows,macos
    expect_eq "the checksums in the panel" sums= "$(grep -o 'sums=[^ ]*' <<<"$panel")"
    xdotool key Escape
    closed="$(wait_report '^closed ' 30)" || give_up "Escape did not close the panel"
    expect_eq "the focus once the panel closed" "closed focus=jogar" "$closed"
    [[ -e "$VELQUARIN_PROJECTOR_RECORD" ]] && fail "a projector started without a launcher"
    ;;
  panel_link)
    panel="$(wait_report '^panel ' 30)" || give_up "no install panel"
    expect_panel_lists deb,rpm,archive windows,macos
    expect_eq "the checksums in the panel" "sums=deb:$DEB_SHA256:closed" "$(grep -o 'sums=[^ ]*' <<<"$panel")"
    xdotool key Escape
    closed="$(wait_report '^closed ' 30)" || give_up "Escape did not close the panel"
    expect_eq "the focus once the panel closed" "closed focus=panel-link" "$closed"
    label="$(grep -m 1 '^label ' "$report")" && fail "the button changed though only the link was pressed: $label"
    tail -n +"$(report_line '^click$')" "$report" | grep -q -E '^(blur|visibility hidden)$' &&
      fail "the page lost the focus after the press: the link opened something"
    ;;
esac
((failures > 0)) && show_reports
finish
