# The checks on the projector's download settings, also run alone (cmake -P) by their test.

# https only; a loopback http server with a port is allowed for the tests, since the pinned hash,
# not the transport, is what makes the file safe.
function(velquarin_check_web_address variable address)
  if(address STREQUAL "")
    return()
  endif()
  set(path "([/?#][^ \t\r\n\"'<>\\\\]*)?")
  if(address MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?${path}$"
     OR address MATCHES "^https://\\[[0-9A-Fa-f:]+\\](:[0-9]+)?${path}$"
     OR address MATCHES "^http://(127\\.0\\.0\\.1|\\[::1\\]|localhost):[0-9]+${path}$")
    return()
  endif()
  message(FATAL_ERROR
    "${variable}=\"${address}\" is not an https:// address without spaces or quotes "
    "(http:// only as http://127.0.0.1:PORT, http://[::1]:PORT or http://localhost:PORT, for tests).")
endfunction()

function(velquarin_check_projector_download url sha256 help)
  velquarin_check_web_address(VELQUARIN_PROJECTOR_URL "${url}")
  velquarin_check_web_address(VELQUARIN_HELP_URL "${help}")
  if(NOT url STREQUAL "" AND sha256 STREQUAL "")
    message(FATAL_ERROR
      "VELQUARIN_PROJECTOR_URL is set without VELQUARIN_PROJECTOR_SHA256: take the file's hash "
      "with sha256sum and pass it as -DVELQUARIN_PROJECTOR_SHA256=<64 hex digits>.")
  endif()
  if(url STREQUAL "" AND NOT sha256 STREQUAL "")
    message(FATAL_ERROR
      "VELQUARIN_PROJECTOR_SHA256 is set without VELQUARIN_PROJECTOR_URL: give the file's address too.")
  endif()
  if(sha256 STREQUAL "")
    return()
  endif()
  string(LENGTH "${sha256}" length)
  if(NOT sha256 MATCHES "^[0-9a-f]+$" OR NOT length EQUAL 64)
    message(FATAL_ERROR
      "VELQUARIN_PROJECTOR_SHA256=\"${sha256}\" is not 64 lower-case hex digits, as sha256sum "
      "prints a SHA-256.")
  endif()
  # The file is kept under the last part of the path, so it must be a plain file name.
  if(NOT url MATCHES "^[a-z]+://[^/]+/([^/?#]+/)*[A-Za-z0-9_-][A-Za-z0-9._-]*$")
    message(FATAL_ERROR
      "VELQUARIN_PROJECTOR_URL=\"${url}\" must end in the file's name (such as "
      "flash_player_sa_linux.x86_64.tar.gz: letters, digits, dots, hyphens, underscores), "
      "without a query: the launcher names the file after it.")
  endif()
endfunction()

# Run alone: cmake -DURL=… -DSHA256=… -DHELP=… -P ProjectorDownload.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velquarin_check_projector_download("${URL}" "${SHA256}" "${HELP}")
endif()
