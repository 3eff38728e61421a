# dir_lookup family: a name found in a directory ignoring ASCII case (drive paths of the profile
# operations, catalog module files), listed the system's way (posix/ or win32/dir_lookup.cpp).
add_library(sk_dir_lookup STATIC ${CMAKE_CURRENT_LIST_DIR}/${SK_SIDE}/dir_lookup.cpp)
target_include_directories(sk_dir_lookup PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(sk_dir_lookup PRIVATE sk_ascii)
if(SK_SIDE STREQUAL win32)
  target_link_libraries(sk_dir_lookup PRIVATE sk_base_win32)
endif()
# Linked into the catalog library too, which does not export it.
set_target_properties(sk_dir_lookup PROPERTIES CXX_VISIBILITY_PRESET hidden)
