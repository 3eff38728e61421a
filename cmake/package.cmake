# The Debian package (`make package`): the installed tree of cmake/install.cmake under /usr.
# Depends is worked out by dpkg-shlibdeps from the programs and the catalog library; the GTK
# message box plugin is left out of that reckoning (cmake/deb-shlibdeps), since without GTK the
# programs still run and ask at the terminal: GTK is only recommended.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/package-win32.cmake)
  return()
endif()

set(SETUPKIT_MAINTAINER "setupkit maintainers <maintainers@users.noreply.c-seed-745a17e4.example>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME setupkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SETUPKIT_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small programs an installation procedure starts")
set(CPACK_PACKAGE_DESCRIPTION
  "Five programs that an installation procedure starts at the points where it
needs them; each does one thing, ends, and tells its caller what happened
through its exit code. Three prompts show one message box whose title and text
come from a message catalog (notice-prompt, continue-prompt, shutdown-prompt);
profile-merge merges one INI file into another; install-probe reads the install
status keys from two INI files; setupkit-catalog checks a catalog and carries
its translations to and from PO files.
.
The package holds the catalog library with its sample catalog as the default
catalog, and a GTK message box plugin; without GTK the prompts ask at the
terminal.")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SETUPKIT_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libgtk-3-0)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Read by cpack when it runs: points CPackDeb at our dpkg-shlibdeps.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-project.cmake)
set(CPACK_SK_DEB_SHLIBDEPS ${CMAKE_CURRENT_LIST_DIR}/deb-shlibdeps)

include(CPack)
