# Run by cpack once the tree of the .tar.gz is staged: the per-user install's scripts go to its top.
file(COPY ${VELQUARIN_USER_INSTALL_SCRIPTS} DESTINATION "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                      WORLD_EXECUTE)
