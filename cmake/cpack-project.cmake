# Included by cpack before it builds a package. CPackDeb finds dpkg-shlibdeps with find_program,
# which keeps a cached value: ours drops the optional GTK plugin from what it is given.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(SHLIBDEPS_EXECUTABLE ${CPACK_SK_DEB_SHLIBDEPS} CACHE FILEPATH "dpkg-shlibdeps for setupkit" FORCE)
endif()
