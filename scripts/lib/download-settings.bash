# shellcheck shell=bash
# Sourced by the packaging scripts. The projector's download is fixed by the build; these settings
# come from the environment when set there, else the build folder's cache keeps what it had.
# (bash 3.2, as on a Mac: no empty-array expansions under set -u.)

# configure_download_settings PRESET: writes the settings from the environment into the preset's
# cache before the workflow builds it; CMake's own checks refuse a wrong one there.
configure_download_settings() {
  local preset="$1" name given=0
  local args=()
  for name in VELQUARIN_PROJECTOR_URL VELQUARIN_PROJECTOR_SHA256 VELQUARIN_HELP_URL; do
    if [[ -n "${!name+set}" ]]; then
      args+=("-D$name=${!name}")
      given=$((given + 1))
    fi
  done
  if ((given > 0)); then
    cmake --preset "$preset" "${args[@]}" >/dev/null
  fi
}
