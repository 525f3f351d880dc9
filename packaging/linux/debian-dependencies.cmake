# The .deb's relations, computed from the built binaries with dpkg-shlibdeps (Debian's dpkg-dev):
# the launcher's libraries and the C++ runtime are Depends, the module's others Recommends, so
# that a machine without GTK still launches. Recommended besides: desktop-file-utils, whose trigger writes the
# mimeinfo.cache that GLib and the desktop portal find the scheme's handler in, and the
# projector's own libraries; ALSA is suggested.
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

velquarin_shlibdeps("${VELQUARIN_LAUNCHER_BINARY}" _found)
# The C library as the oldest one the binaries are built for: the release is built against Debian
# 11's (the linux-release preset), and check-symbol-versions holds the binaries to it.
# dpkg-shlibdeps reads this machine's symbol tables instead, which date some functions by a later
# change of theirs (sysconf by 2.34), and reading only the symbols' first versions, may put it
# lower.
set(_depends "")
set(_names "")
foreach(dependency IN LISTS _found)
  string(REGEX REPLACE "[ (].*" "" name "${dependency}")
  if(name STREQUAL "libc6")
    set(dependency "libc6 (>= ${VELQUARIN_GLIBC_FLOOR})")
  endif()
  list(APPEND _depends "${dependency}")
  list(APPEND _names "${name}")
endforeach()

# Of the module's, the C++ runtime is a dependency too: every system has it (apt itself needs it),
# and Debian asks that a binary's C++ library be declared.
velquarin_shlibdeps("${VELQUARIN_MODULE_BINARY}" _module)
set(_recommends "")
foreach(dependency IN LISTS _module)
  string(REGEX REPLACE "[ (].*" "" name "${dependency}")
  list(FIND _names "${name}" _at)  # cpack reads this file without the project's policies
  if(NOT _at EQUAL -1)
    continue()
  elseif(name MATCHES "^libstdc\\+\\+|^libgcc-s")
    list(APPEND _depends "${dependency}")
    list(APPEND _names "${name}")
  else()
    list(APPEND _recommends "${dependency}")
  endif()
endforeach()
list(APPEND _recommends desktop-file-utils)
# "soname|package": the package, alternatives and all.
function(velquarin_packages_of table out)
  set(packages "")
  foreach(library IN LISTS table)
    string(FIND "${library}" "|" at)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${library}" ${at} -1 package)
    list(APPEND packages "${package}")
  endforeach()
  set(${out} "${packages}" PARENT_SCOPE)
endfunction()
velquarin_packages_of("${VELQUARIN_PROJECTOR_RECOMMENDS}" _projector)
list(APPEND _recommends ${_projector})
velquarin_packages_of("${VELQUARIN_PROJECTOR_SUGGESTS}" _suggests)

list(JOIN _depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN _recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
list(JOIN _suggests ", " CPACK_DEBIAN_PACKAGE_SUGGESTS)
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
message(STATUS "Recommends: ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
message(STATUS "Suggests: ${CPACK_DEBIAN_PACKAGE_SUGGESTS}")
