# Read by cpack once for each generator, with CPACK_GENERATOR naming it; expects what the build's
# package-settings.cmake sets before including this.
if(CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
  # The install runs with CMAKE_INSTALL_PREFIX=/usr into a staging DESTDIR, so that the Exec
  # lines name /usr, not the staging folder.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

if(CPACK_GENERATOR STREQUAL "DEB")
  include("${CMAKE_CURRENT_LIST_DIR}/debian-dependencies.cmake")
elseif(CPACK_GENERATOR STREQUAL "RPM")
  include("${CMAKE_CURRENT_LIST_DIR}/rpm-package.cmake")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  include("${CMAKE_CURRENT_LIST_DIR}/user-archive.cmake")
endif()
