# Run by `cmake --install` for builds that ship: strips the installed executable and module the
# way Debian's tools do (symbols and debugging information out, what the loader needs kept).
# Expects STRIP, EXECUTABLES and MODULES (paths relative to the install prefix).
if(CMAKE_INSTALL_CONFIG_NAME STREQUAL "Debug" OR CMAKE_INSTALL_DO_STRIP OR NOT STRIP)
  return()
endif()
set(_sections --remove-section=.comment --remove-section=.note)
foreach(file IN LISTS EXECUTABLES)
  execute_process(COMMAND "${STRIP}" ${_sections} "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(file IN LISTS MODULES)
  execute_process(COMMAND "${STRIP}" ${_sections} --strip-unneeded
                          "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
