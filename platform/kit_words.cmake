# kit_words family (POSIX): the kit's own words on the terminal, in gettext's text domain
# "setupkit". The translations (po/<language>.po) are compiled with msgfmt into
# share/locale/<language>/LC_MESSAGES/setupkit.mo: in the build tree beside bin/ and in the
# installed tree beside the programs' directory alike, so the programs find them relative to
# themselves wherever the tree is put.
if(NOT SK_SIDE STREQUAL posix)
  return()
endif()

file(RELATIVE_PATH SK_LOCALE_FROM_BIN ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LOCALEDIR})
add_library(sk_kit_words STATIC ${CMAKE_CURRENT_LIST_DIR}/posix/kit_words.cpp)
target_include_directories(sk_kit_words PUBLIC ${CMAKE_CURRENT_LIST_DIR}/posix)
target_compile_definitions(sk_kit_words PRIVATE SK_LOCALE_FROM_BIN="${SK_LOCALE_FROM_BIN}")
target_link_libraries(sk_kit_words PRIVATE sk_base)

find_program(SK_MSGFMT msgfmt REQUIRED)
file(GLOB SK_PO_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
set(SK_MO_FILES)
foreach(po ${SK_PO_FILES})
  get_filename_component(language ${po} NAME_WE)
  set(dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${SK_LOCALE_FROM_BIN}/${language}/LC_MESSAGES)
  add_custom_command(OUTPUT ${dir}/setupkit.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${SK_MSGFMT} --check -o ${dir}/setupkit.mo ${po}
    DEPENDS ${po} VERBATIM)
  list(APPEND SK_MO_FILES ${dir}/setupkit.mo)
  install(FILES ${dir}/setupkit.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
endforeach()
add_custom_target(sk_kit_words_mo ALL DEPENDS ${SK_MO_FILES})
# Whoever builds a program that speaks gets the translations with it.
add_dependencies(sk_kit_words sk_kit_words_mo)
