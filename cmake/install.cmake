# The installed tree: an FHS layout below any prefix.
#   bin/                   the five programs and setupkit-catalog
#   lib/<triplet>/setupkit/ the kit's private directory (cmake/install-layout.cmake): the catalog
#                          library libdrenlib.so, found through the prompts' run path
#                          $ORIGIN/../lib/<triplet>/setupkit, and the GTK dialog helper program,
#                          found at <program dir>/../lib/<triplet>/setupkit
#   share/setupkit/catalog the sample catalog, found at <library dir>/../../../share/setupkit/catalog
#   share/man/man1, 5, 7   the manual pages
#   share/doc/setupkit     copyright and changelog
# The catalog library is no public library (no other program links it, it has no soname
# version), so it stays out of the loader's search path. Every one of those links is relative, so
# the tree works wherever it is put, below any prefix.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install-win32.cmake)
  return()
endif()

set(SK_INSTALL_LIBDIR ${SK_PRIVATE_LIBDIR})

# The kit alone, as `make demo` builds it: the programs, the catalog library with its sample
# catalog and the GTK dialog helper, none of the tests, fuzzers or benchmarks.
add_custom_target(kit DEPENDS notice-prompt continue-prompt shutdown-prompt profile-merge
  install-probe drenlib drenlib_catalog)
if(TARGET messagebox-gtk)
  add_dependencies(kit messagebox-gtk)
endif()

install(TARGETS notice-prompt continue-prompt shutdown-prompt profile-merge install-probe
  setupkit-catalog RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS drenlib LIBRARY DESTINATION ${SK_INSTALL_LIBDIR})
if(TARGET messagebox-gtk)
  install(TARGETS messagebox-gtk RUNTIME DESTINATION ${SK_GTK_HELPER_DIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/catalog/modules/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/setupkit/catalog FILES_MATCHING PATTERN "*.cat")

# Manual pages and the changelog go compressed (gzip -n: no name or time stamp inside, so the
# same source gives the same bytes), next to the build's other output in <build>/share.
find_program(SK_GZIP gzip REQUIRED)
file(GLOB SK_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-8])
set(SK_DOC_OUTPUTS)
function(sk_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${SK_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  set(SK_DOC_OUTPUTS ${SK_DOC_OUTPUTS} ${output} PARENT_SCOPE)
endfunction()
foreach(page ${SK_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${name})
  set(dir ${CMAKE_BINARY_DIR}/share/man/man${section})
  file(MAKE_DIRECTORY ${dir})
  sk_gzip(${page} ${dir}/${name}.gz)
  install(FILES ${dir}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

set(SK_DOC_DIR ${CMAKE_BINARY_DIR}/share/doc/setupkit)
file(MAKE_DIRECTORY ${SK_DOC_DIR})
sk_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${SK_DOC_DIR}/changelog.Debian.gz)
add_custom_target(sk_docs ALL DEPENDS ${SK_DOC_OUTPUTS})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${SK_DOC_DIR}/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME setupkit)
