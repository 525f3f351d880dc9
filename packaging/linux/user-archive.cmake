# The .tar.gz for a per-user install: the install tree (bin/, lib/ and share/, its entries naming
# /lib/velquarin/... until install-user writes the real place) in one folder, with install-user
# and uninstall-user at its top.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_FILE_NAME
    "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-linux-${VELQUARIN_SYSTEM_PROCESSOR}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/user-archive-scripts.cmake")
