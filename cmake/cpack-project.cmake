# Included by cpack before it builds a package. CPackDeb finds dpkg-shlibdeps with find_program,
# which keeps a cached value: ours drops the optional GTK dialog helper from what it is given.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(SHLIBDEPS_EXECUTABLE ${CPACK_SK_DEB_SHLIBDEPS} CACHE FILEPATH "dpkg-shlibdeps for setupkit" FORCE)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # The tree itself below one top directory, relocatable as `cmake --install` makes it.
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_SK_ARCHIVE_NAME})
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
