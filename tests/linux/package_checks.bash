# What check-deb, check-rpm and check-user-archive share: the files every package installs, and the
# checks of a tree unpacked from one. Sourced; the caller defines fail() and $work.

readonly SERVICE_DOMAIN="${VELQUARIN_SERVICE_DOMAIN:-sorvanta.com.br}"
readonly BUNDLE_IDENTIFIER="${VELQUARIN_BUNDLE_IDENTIFIER:-br.com.sorvanta.launcher}"
readonly CHECKS_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Every file a package installs, relative to its prefix.
installed_files() {
  printf '%s\n' bin/velquarin-launcher \
    lib/velquarin/launcher/velquarin-launcher \
    lib/velquarin/launcher/velquarin-ui-gtk3.so \
    share/applications/velquarin-choose-projector.desktop \
    share/applications/velquarin-launcher.desktop \
    share/doc/velquarin-launcher/changelog.Debian.gz \
    share/doc/velquarin-launcher/copyright \
    share/icons/hicolor/256x256/apps/velquarin-launcher.png \
    share/icons/hicolor/48x48/apps/velquarin-launcher.png \
    share/icons/hicolor/scalable/apps/velquarin-launcher.svg \
    share/man/man1/velquarin-launcher.1.gz \
    "share/metainfo/$BUNDLE_IDENTIFIER.metainfo.xml"
}

# expect_same_list WHAT EXPECTED ACTUAL: two lists of lines, order aside.
expect_same_list() {
  local differences
  differences="$(diff <(sort <<<"$2") <(sort <<<"$3"))" || fail "$1 differ:"$'\n'"$differences"
}

# expect_entry_line ENTRY LINE...: the entry holds each line exactly.
expect_entry_lines() {
  local entry="$1" line
  shift
  for line in "$@"; do
    grep -qxF -- "$line" "$entry" || fail "$(basename "$entry") has no line [$line]"
  done
}

# check_unpacked_tree ROOT PREFIX EXEC_PROGRAM [DATA]: what a package laid out for PREFIX (/usr,
# or the per-user install's ~/.local, with its shared files in DATA) under ROOT (where it was
# unpacked; empty for a real install) is, file by file: binaries for glibc 2.31 and GCC 10's C++
# library, importing only what Debian 11's libraries define (where VELQUARIN_DEBIAN_11_ROOT names
# them), stripped; entries that validate and name the installed program (EXEC_PROGRAM, as their
# Exec line writes it); the AppStream metadata; a manual page that names the installed files; a
# desktop database that registers the handler; and a launcher that starts the projector beside it.
check_unpacked_tree() {
  local exec_program="$3" installed_data="${4:-$2/share}"
  local prefix="$1$2" data="$1${4:-$2/share}" installed="$2/lib/velquarin/launcher/velquarin-launcher"
  local launcher="$prefix/lib/velquarin/launcher/velquarin-launcher"
  local module="$prefix/lib/velquarin/launcher/velquarin-ui-gtk3.so"
  [[ -x "$launcher" ]] || { fail "no launcher at $launcher"; return; }
  "$CHECKS_DIR/check-symbol-versions" "$launcher" "$module" || fail "symbol versions"
  # scripts/package-linux names the Debian 11 root the binaries were built against.
  if [[ -n "${VELQUARIN_DEBIAN_11_ROOT:-}" ]]; then
    "$CHECKS_DIR/check-gtk-symbols" "$VELQUARIN_DEBIAN_11_ROOT" "$launcher" "$module" ||
      fail "symbols Debian 11's libraries lack"
  fi
  file "$launcher" "$module" | grep -qv ', stripped$' && fail "not stripped: $(file "$launcher" "$module")"
  # Hardened as Debian's own: every symbol bound at start and the tables read-only after, and
  # glibc's checked functions in the launcher (the module calls none of the C library's). No
  # `grep -q` after a long output: it may leave before the writer is done, and pipefail takes the
  # writer's SIGPIPE for a missing match.
  local binary
  for binary in "$launcher" "$module"; do
    readelf -d "$binary" | grep 'FLAGS.*BIND_NOW' >/dev/null || fail "$(basename "$binary") is not linked with -z now"
    readelf -lW "$binary" | grep GNU_RELRO >/dev/null || fail "$(basename "$binary") has no read-only relocations"
  done
  objdump -T "$launcher" | grep -E ' __[a-z_]+_chk$' >/dev/null || fail "the launcher calls no fortified function"

  local handler="$data/applications/velquarin-launcher.desktop"
  local chooser="$data/applications/velquarin-choose-projector.desktop"
  local entry
  for entry in "$handler" "$chooser"; do
    desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
  done
  expect_entry_lines "$handler" "Exec=$exec_program %u" "NoDisplay=true" \
    "MimeType=x-scheme-handler/velquarin-local;" "Icon=velquarin-launcher"
  expect_entry_lines "$chooser" "Exec=$exec_program --choose-projector" \
    "Name=Velquarin: choose the Flash Player" "Name[pt_BR]=Velquarin: escolher o Flash Player" \
    "Icon=velquarin-launcher" "Categories=Game;Settings;"
  grep -q '^NoDisplay=true' "$chooser" && fail "the chooser's entry is hidden"
  for entry in "$handler" "$chooser"; do
    [[ "$(sed -n 's/^TryExec=//p' "$entry")" == "$installed" ]] ||
      fail "$(basename "$entry"): TryExec=[$(sed -n 's/^TryExec=//p' "$entry")]"
  done

  local metainfo="$data/metainfo/$BUNDLE_IDENTIFIER.metainfo.xml"
  appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate --pedantic: $(cat "$work/appstream.log")"
  local fact
  for fact in "<id>$BUNDLE_IDENTIFIER</id>" '<name xml:lang="pt_BR">' '<summary xml:lang="pt_BR">' \
    '<launchable type="desktop-id">velquarin-choose-projector.desktop</launchable>' \
    '<mediatype>x-scheme-handler/velquarin-local</mediatype>' '<content_rating type="oars-1.1"' \
    '<project_license>'; do
    grep -qF -- "$fact" "$metainfo" || fail "the metainfo has no $fact"
  done

  # The manual page, free of typesetting warnings, names where the package put the launcher. A
  # path is never broken, so a long one (a throwaway home's) may not fit a line: those warnings
  # (of the break kind) are of the layout alone.
  local page="$data/man/man1/velquarin-launcher.1.gz" warnings manual file
  warnings="$(zcat "$page" | groff -man -Tutf8 -ww -Wbreak -z 2>&1)"
  [[ -z "$warnings" ]] || fail "the manual page has typesetting warnings: $warnings"
  manual="$(MANWIDTH=200 man -l "$page")"
  for file in "$installed" "$2/lib/velquarin/player/flashplayer" \
    "$installed_data/applications/velquarin-launcher.desktop"; do
    grep -qF "$file" <<<"$manual" || fail "the manual page does not name $file"
  done

  update-desktop-database "$data/applications"
  grep -qxF "x-scheme-handler/velquarin-local=velquarin-launcher.desktop;" \
    "$data/applications/mimeinfo.cache" || fail "the desktop database registers no handler"

  # The launcher starts the projector beside it: <prefix>/lib/velquarin/player/flashplayer.
  local player="$prefix/lib/velquarin/player/flashplayer" home="$work/launch-home"
  mkdir -p "$(dirname "$player")" "$home"
  # shellcheck disable=SC2016 # expanded by the stand-in projector
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"$HOME/started"\n' >"$player"
  chmod 755 "$player"
  local target="https://$SERVICE_DOMAIN/spacemap/preloader.swf?a=1&b=%41"
  local link
  link="velquarin-local://launch?target=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$target")"
  env -i HOME="$home" PATH=/usr/bin:/bin timeout -s KILL 30 "$prefix/bin/velquarin-launcher" "$link" ||
    fail "the unpacked launcher ended with $?"
  [[ "$(cat "$home/started" 2>/dev/null)" == "$target" ]] || fail "the projector beside it did not start with [$target]"
  rm -f "$player"
  rmdir "$(dirname "$player")"
}
