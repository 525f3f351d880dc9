# Run by `cmake --install`: writes the .desktop entry for the installed executable and installs it.
# Expects DESKTOP_IN, DESKTOP_OUT, EXECUTABLE (relative to the install prefix) and APPLICATIONS_DIR.
cmake_path(ABSOLUTE_PATH EXECUTABLE BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)

# A plain path goes in bare: xdg-open without a desktop environment takes the first word of Exec
# as the program and does not understand quotes. Anything else is quoted as the entry format asks.
if(EXECUTABLE MATCHES "^[A-Za-z0-9/._+-]+$")
  set(VELQUARIN_EXEC_PROGRAM "${EXECUTABLE}")
else()
  string(REPLACE "\\" "\\\\\\\\" _quoted "${EXECUTABLE}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\1" _quoted "${_quoted}")
  string(REPLACE "%" "%%" _quoted "${_quoted}")
  set(VELQUARIN_EXEC_PROGRAM "\"${_quoted}\"")
endif()

configure_file("${DESKTOP_IN}" "${DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${APPLICATIONS_DIR}" TYPE FILE FILES "${DESKTOP_OUT}")
