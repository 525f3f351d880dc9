# The .rpm's settings. rpmbuild reads the binaries' requirements itself (the sonames and symbol
# versions they need), but not the module's: its libraries, like the projector's, are only
# recommended, so that a machine without GTK still launches; desktop-file-utils too, whose file
# trigger writes the mimeinfo.cache that GLib and the desktop portal read.
set(CPACK_RPM_PACKAGE_LICENSE "LicenseRef-Proprietary")
set(CPACK_RPM_PACKAGE_GROUP "Amusements/Games")
set(CPACK_RPM_PACKAGE_SUMMARY "Opens Sorvanta game links in the Flash Player Projector")
set(CPACK_RPM_PACKAGE_URL "${CPACK_PACKAGE_HOMEPAGE_URL}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_REQUIRES "glibc >= ${VELQUARIN_GLIBC_FLOOR}")
string(REPLACE "." "[.]" _module "${VELQUARIN_MODULE_INSTALLED}")
set(CPACK_RPM_REQUIRES_EXCLUDE_FROM "^${_module}$")
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)

# Folders that the system's own packages (filesystem, hicolor-icon-theme, man) own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/applications /usr/share/man /usr/share/man/man1 /usr/share/metainfo
  /usr/share/icons /usr/share/icons/hicolor)
foreach(size IN ITEMS scalable 48x48 256x256)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
       /usr/share/icons/hicolor/${size} /usr/share/icons/hicolor/${size}/apps)
endforeach()

# As rpmbuild names a library it finds a binary needs: the soname, and ()(64bit) on 64-bit systems.
if(VELQUARIN_SIZEOF_VOID_P EQUAL 8)
  set(_marker "()(64bit)")
else()
  set(_marker "")
endif()
function(velquarin_needed binary out)
  execute_process(COMMAND readelf -d -W "${binary}" OUTPUT_VARIABLE dynamic
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" entries "${dynamic}")
  set(names "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" name "${entry}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
velquarin_needed("${VELQUARIN_LAUNCHER_BINARY}" _launcher_needs)
velquarin_needed("${VELQUARIN_MODULE_BINARY}" _module_needs)
# Of the module's, the C++ runtime is required too, as every system has it.
set(_recommends "")
foreach(soname IN LISTS _module_needs)
  list(FIND _launcher_needs "${soname}" _at)
  if(NOT _at EQUAL -1)
    continue()
  elseif(soname MATCHES "^libstdc\\+\\+|^libgcc_s")
    string(APPEND CPACK_RPM_PACKAGE_REQUIRES ", ${soname}${_marker}")
  else()
    list(APPEND _recommends "${soname}${_marker}")
  endif()
endforeach()
list(APPEND _recommends desktop-file-utils)
foreach(library IN LISTS VELQUARIN_PROJECTOR_RECOMMENDS)
  string(REGEX REPLACE "\\|.*" "" soname "${library}")
  list(APPEND _recommends "${soname}${_marker}")
endforeach()
set(_suggests "")
foreach(library IN LISTS VELQUARIN_PROJECTOR_SUGGESTS)
  string(REGEX REPLACE "\\|.*" "" soname "${library}")
  list(APPEND _suggests "${soname}${_marker}")
endforeach()
# Tag lines in the preamble rpmbuild reads: CPack has no variable for Recommends, and takes the rpm that
# Debian has for one without Suggests.
list(JOIN _recommends ", " _recommends)
list(JOIN _suggests ", " _suggests)
# No /usr/lib/.build-id links: they serve debugging packages, which this one has none of.
set(CPACK_RPM_SPEC_MORE_DEFINE
    "%define _build_id_links none\nPackager: ${CPACK_PACKAGE_CONTACT}\nRecommends: ${_recommends}\nSuggests: ${_suggests}")
message(STATUS "Requires: ${CPACK_RPM_PACKAGE_REQUIRES}, and what rpmbuild finds the launcher needs")
message(STATUS "Recommends: ${_recommends}")
message(STATUS "Suggests: ${_suggests}")
