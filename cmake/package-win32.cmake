# The Windows zip (`make dist`): the tree of cmake/install-win32.cmake below one top directory
# named like the zip, setupkit-<version>-win32.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME setupkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME setupkit-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
