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

# The projector the launcher offers to fetch when it finds none, fixed by the build: nothing at run
# time can change the address or the hash. All empty: no download is offered.
set(VELQUARIN_PROJECTOR_URL "" CACHE STRING
    "https address of the Flash Player Projector for this build's system; empty offers no download")
set(VELQUARIN_PROJECTOR_SHA256 "" CACHE STRING
    "SHA-256 of the file at VELQUARIN_PROJECTOR_URL, 64 lower-case hex digits")
set(VELQUARIN_HELP_URL "" CACHE STRING
    "https address of the site's page on getting and setting up the Flash Player; empty for none")

include("${CMAKE_CURRENT_LIST_DIR}/ProjectorDownload.cmake")
velquarin_check_projector_download("${VELQUARIN_PROJECTOR_URL}" "${VELQUARIN_PROJECTOR_SHA256}"
                                   "${VELQUARIN_HELP_URL}")
# The macOS launcher has no download of its own yet: a build must not look as if it offered one.
if(APPLE AND NOT VELQUARIN_PROJECTOR_URL STREQUAL "")
  message(FATAL_ERROR
    "VELQUARIN_PROJECTOR_URL is not offered on macOS yet (docs/projector-download.md); "
    "VELQUARIN_HELP_URL is.")
endif()
