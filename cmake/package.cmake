# The packages of the installed tree of cmake/install.cmake: the Debian package under /usr
# (`make package`; `make portable` makes it in the bullseye build root, with the .rpm and the
# tarball: cpack -G "DEB;RPM;TGZ"), an RPM package of the same layout and dependencies, and a
# plain tarball setupkit-<version>-linux-<arch>.tar.gz that works wherever it is unpacked.
# Depends is worked out by dpkg-shlibdeps (rpm's own dependency finder for the .rpm) from the
# programs and the catalog library; the GTK dialog helper is left out of that reckoning
# (cmake/deb-shlibdeps, CPACK_RPM_REQUIRES_EXCLUDE_FROM), since without GTK the programs still run
# and ask at the terminal: GTK is only recommended.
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
catalog, and a GTK dialog helper; without GTK the prompts ask at the
terminal.")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SETUPKIT_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libgtk-3-0)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Read by cpack when it runs: points CPackDeb at our dpkg-shlibdeps.
# The .rpm: the same files and dependencies. The catalog library is private, so it provides
# nothing and the prompts' need of it is met inside the package.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE Zlib)
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_SUMMARY "Small programs an installation procedure starts")
string(REPLACE "\n.\n" "\n\n" CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_RECOMMENDS gtk3)
set(CPACK_RPM_REQUIRES_EXCLUDE_FROM "^/usr/lib/.*/setupkit/messagebox-gtk$")
set(CPACK_RPM_SPEC_MORE_DEFINE "%global __provides_exclude_from ^/usr/lib/.*/setupkit/.*$
%global __requires_exclude ^libdrenlib\\\\.so.*$
%define packager ${SETUPKIT_MAINTAINER}
%define _build_id_links none")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}
  /usr/share/man /usr/share/man/man1 /usr/share/man/man5 /usr/share/man/man7 /usr/share/doc
  /usr/share/lintian /usr/share/lintian/overrides)
# The tarball's name (cpack-project.cmake gives it to that generator alone).
set(CPACK_SK_ARCHIVE_NAME setupkit-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-project.cmake)
set(CPACK_SK_DEB_SHLIBDEPS ${CMAKE_CURRENT_LIST_DIR}/deb-shlibdeps)

include(CPack)
