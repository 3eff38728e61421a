# Where the kit keeps its private libraries (the catalog library and the GTK dialog helper),
# the same below an installed prefix and below the build directory: lib/<triplet>/setupkit where
# the system has a library architecture, lib/setupkit otherwise. Neither is in the loader's search
# path, and lib/<triplet>/setupkit is not one that Debian's packaging treats as a public library
# directory (no ldconfig call). The programs find the directory relative to their own (run path
# and helper lookup), the library finds the catalog relative to itself, so a tree works wherever
# it is put. Included before the targets exist.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(SK_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/setupkit)
else()
  set(SK_PRIVATE_LIBDIR lib/setupkit)
endif()
file(RELATIVE_PATH SK_CATALOG_FROM_LIBRARY /${SK_PRIVATE_LIBDIR} /share/setupkit/catalog)
file(RELATIVE_PATH SK_PRIVATE_LIBDIR_FROM_BIN /bin /${SK_PRIVATE_LIBDIR})
