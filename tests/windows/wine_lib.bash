# Shared by wine-run and wine-sandbox: where Wine is, and a prefix made once however many callers
# ask for it at the same time.
# shellcheck shell=bash

WINE="${VELQUARIN_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
WINESERVER="$(dirname "$WINE")/wineserver"
export WINEDEBUG=-all

# ensure_prefix DIR: a booted prefix at DIR. CTest runs tests (and the test discovery of a build)
# in parallel, and Wine would boot one prefix twice at once: the first caller boots it under a lock,
# the others wait for it. No Wine process keeps the lock's descriptor (the server outlives us).
ensure_prefix() {
  local prefix="$1"
  mkdir -p "$(dirname "$prefix")"
  exec {lock}>"$prefix.lock"
  flock "$lock"
  if [[ ! -f "$prefix/.velquarin-booted" ]]; then
    rm -rf "$prefix"
    WINEPREFIX="$prefix" "$WINE" wineboot -i {lock}>&- >/dev/null 2>&1
    WINEPREFIX="$prefix" "$WINESERVER" -w {lock}>&-
    # Wine links the user's Desktop, Documents, Downloads and the like to the Linux home folder;
    # what the tests put there stays in the prefix instead.
    local folder
    for folder in "$prefix"/drive_c/users/*/*; do
      if [[ -L "$folder" ]]; then rm "$folder" && mkdir "$folder"; fi
    done
    touch "$prefix/.velquarin-booted"
  fi
  exec {lock}>&-
}
