# Build-time settings of the launcher.

set(VELQUARIN_SERVICE_DOMAIN "sorvanta.com.br" CACHE STRING
    "Public domain of the game service; https targets are allowed on it and on www. in front of it")

# A plain lower-case DNS name of two or more labels; "www." is added by the validator itself.
set(_velquarin_label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
if(NOT VELQUARIN_SERVICE_DOMAIN MATCHES "^${_velquarin_label}(\\.${_velquarin_label})+$")
  message(FATAL_ERROR
    "VELQUARIN_SERVICE_DOMAIN=\"${VELQUARIN_SERVICE_DOMAIN}\" is not a plain lower-case DNS name: "
    "use letters, digits, hyphens and dots, at least two labels, no empty label, "
    "no leading or trailing dot or hyphen (for example -DVELQUARIN_SERVICE_DOMAIN=example.com).")
endif()
if(VELQUARIN_SERVICE_DOMAIN MATCHES "^www\\.")
  message(FATAL_ERROR
    "VELQUARIN_SERVICE_DOMAIN=\"${VELQUARIN_SERVICE_DOMAIN}\" starts with \"www.\": "
    "give the bare domain; the www. host is allowed as well.")
endif()

# The rules' host classes let http:// targets reach game servers on the player's own network. On a
# shared network that lets another host serve the old Flash runtime its movie after one browser
# prompt, so a public release for players turns this off and takes only the service domain.
option(VELQUARIN_LOCAL_TARGETS
       "Accept http:// targets on localhost, .local names and private IPv4 addresses" ON)

set(VELQUARIN_OPEN_TOOL "/usr/bin/open" CACHE FILEPATH
    "Program that starts the projector; only tests point it elsewhere")
if(NOT IS_ABSOLUTE "${VELQUARIN_OPEN_TOOL}")
  message(FATAL_ERROR "VELQUARIN_OPEN_TOOL must be an absolute path, got \"${VELQUARIN_OPEN_TOOL}\".")
endif()

set(VELQUARIN_BUNDLE_IDENTIFIER "br.com.sorvanta.launcher" CACHE STRING
    "Bundle identifier of the application; it also names the macOS defaults domain")
