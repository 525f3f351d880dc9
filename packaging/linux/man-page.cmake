# Run by `cmake --install`: writes the manual page for the prefix installed to, so that it names the
# installed files where they are, and installs it compressed. Expects MAN_IN, MAN_OUT (the page
# before compression), GZIP, LAUNCHER, BIN_LINK, MODULE, PLAYER and ENTRY (relative to the install
# prefix) and MAN_DIR.

# A path as the argument of a roff macro, inside double quotes, typeset so that it can be copied
# back: never hyphenated or broken at a space, "-" a minus sign rather than a hyphen.
function(roff_path variable relative)
  cmake_path(ABSOLUTE_PATH relative BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
             OUTPUT_VARIABLE path)
  if(path MATCHES "[\n\r]")
    message(FATAL_ERROR "The install prefix holds a line break; no manual page can name it.")
  endif()
  string(REPLACE "\\" "\\e" path "${path}")
  string(REPLACE "-" "\\-" path "${path}")
  string(REPLACE "\"" "\\(dq" path "${path}")
  string(REPLACE " " "\\ " path "${path}")
  set(${variable} "\\%${path}" PARENT_SCOPE)
endfunction()

roff_path(VELQUARIN_MAN_LAUNCHER "${LAUNCHER}")
roff_path(VELQUARIN_MAN_BIN "${BIN_LINK}")
roff_path(VELQUARIN_MAN_MODULE "${MODULE}")
roff_path(VELQUARIN_MAN_PLAYER "${PLAYER}")
roff_path(VELQUARIN_MAN_ENTRY "${ENTRY}")

configure_file("${MAN_IN}" "${MAN_OUT}" @ONLY)
# -n: no name or time stamp inside, so that the package is the same on every build.
execute_process(COMMAND "${GZIP}" -9nf "${MAN_OUT}" COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${MAN_DIR}" TYPE FILE FILES "${MAN_OUT}.gz")
