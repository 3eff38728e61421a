# DRENLIB.dll: exports by ordinal only (drenlib.def), no __declspec(dllexport) and no
# stdcall aliases, either of which would add names. The programs link an import library made
# by dlltool from the same .def, so they import ordinals 12, 17 and 13 at load time.
set(SK_DRENLIB_DEF ${CMAKE_CURRENT_SOURCE_DIR}/drenlib.def)
set_target_properties(drenlib PROPERTIES
  PREFIX "" OUTPUT_NAME DRENLIB
  LINK_DEPENDS ${SK_DRENLIB_DEF})
target_link_options(drenlib PRIVATE -Wl,--kill-at ${SK_DRENLIB_DEF})

set(SK_DRENLIB_IMPLIB ${CMAKE_CURRENT_BINARY_DIR}/libdrenlib-import.a)
add_custom_command(OUTPUT ${SK_DRENLIB_IMPLIB}
  COMMAND ${SK_DLLTOOL} -d ${SK_DRENLIB_DEF} -l ${SK_DRENLIB_IMPLIB} -k
  DEPENDS ${SK_DRENLIB_DEF} VERBATIM)
add_custom_target(drenlib_implib DEPENDS ${SK_DRENLIB_IMPLIB})
add_dependencies(drenlib_implib drenlib)

# What the programs link instead of the DLL target itself.
add_library(drenlib_import INTERFACE)
add_dependencies(drenlib_import drenlib_implib)
target_link_libraries(drenlib_import INTERFACE drenlib_api ${SK_DRENLIB_IMPLIB})
