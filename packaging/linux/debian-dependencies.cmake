# Read by cpack: the .deb's Depends and Recommends, computed from the built binaries with
# dpkg-shlibdeps (Debian's dpkg-dev). Expects VELQUARIN_LAUNCHER_BINARY, VELQUARIN_MODULE_BINARY
# and VELQUARIN_SHLIBDEPS_DIR.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

function(velquarin_shlibdeps binary out)
  # dpkg-shlibdeps reads the source package's control file, which a CMake build has none of.
  file(MAKE_DIRECTORY "${VELQUARIN_SHLIBDEPS_DIR}/debian")
  file(WRITE "${VELQUARIN_SHLIBDEPS_DIR}/debian/control" "")
  execute_process(COMMAND dpkg-shlibdeps -O "-e${binary}"
                  WORKING_DIRECTORY "${VELQUARIN_SHLIBDEPS_DIR}"
                  OUTPUT_VARIABLE found ERROR_VARIABLE errors RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "dpkg-shlibdeps on ${binary} failed: ${errors}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" found "${found}")
  string(REPLACE ", " ";" found "${found}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

velquarin_shlibdeps("${VELQUARIN_LAUNCHER_BINARY}" _depends)
velquarin_shlibdeps("${VELQUARIN_MODULE_BINARY}" _module)
set(_names "")
foreach(dependency IN LISTS _depends)
  string(REGEX REPLACE "[ (].*" "" name "${dependency}")
  list(APPEND _names "${name}")
endforeach()
set(_recommends "")
foreach(dependency IN LISTS _module)
  string(REGEX REPLACE "[ (].*" "" name "${dependency}")
  list(FIND _names "${name}" _at)  # cpack reads this file without the project's policies
  if(_at EQUAL -1)
    list(APPEND _recommends "${dependency}")
  endif()
endforeach()
list(JOIN _depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN _recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
message(STATUS "Recommends: ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
