# textcut family: where a text may be cut without splitting a character (the catalog's cut at
# 1,027 bytes, the prompts' body buffers), by the system's text encoding.
add_library(sk_textcut STATIC ${CMAKE_CURRENT_LIST_DIR}/${SK_SIDE}/textcut.cpp)
target_include_directories(sk_textcut PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(sk_textcut PRIVATE sk_winapi sk_base)
# Linked into the catalog library too, which does not export it.
set_target_properties(sk_textcut PROPERTIES CXX_VISIBILITY_PRESET hidden)
