# Run by `cmake --install`: writes the desktop entries for the installed executable and installs
# them. Expects ENTRIES (the entries' templates), OUT_DIR (where to write them first), EXECUTABLE
# (relative to the install prefix) and APPLICATIONS_DIR.
cmake_path(ABSOLUTE_PATH EXECUTABLE BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)

if(EXECUTABLE MATCHES "[\n\r]")
  message(FATAL_ERROR "The install prefix holds a line break; no desktop entry can name it.")
endif()
# The Desktop Entry rules: an argument holding a reserved character is quoted whole, and inside
# the quotes ", `, $ and \ take a backslash; the entry's own string escapes then double every
# backslash. A plain path goes in bare, which xdg-open without a desktop environment needs: it
# takes the first word of Exec as it stands.
string(REPLACE "%" "%%" _program "${EXECUTABLE}")
if(EXECUTABLE MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\\\\\" _program "${_program}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" _program "${_program}")
  set(_program "\"${_program}\"")
endif()
set(VELQUARIN_EXEC_PROGRAM "${_program}")
# TryExec is a plain string: only the string escapes.
string(REPLACE "\\" "\\\\" VELQUARIN_TRY_EXEC "${EXECUTABLE}")

foreach(template IN LISTS ENTRIES)
  get_filename_component(_name "${template}" NAME)
  string(REGEX REPLACE "\\.in$" "" _name "${_name}")
  configure_file("${template}" "${OUT_DIR}/${_name}" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${APPLICATIONS_DIR}" TYPE FILE
       FILES "${OUT_DIR}/${_name}")
endforeach()
