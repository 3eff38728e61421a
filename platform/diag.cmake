# diag family: messages on stderr, each under the program's name. The name is the system's
# (posix/ or win32/program_name.cpp); the line itself is the same on both.
add_library(sk_diag STATIC
  ${CMAKE_CURRENT_LIST_DIR}/common/diag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${SK_SIDE}/program_name.cpp)
target_include_directories(sk_diag PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(sk_diag PUBLIC sk_displaytext)
# Linked into the catalog library too, which does not export it.
set_target_properties(sk_diag PROPERTIES CXX_VISIBILITY_PRESET hidden)
