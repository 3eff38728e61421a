# displaytext family: how message text becomes text that is safe to show (dialog, terminal,
# stderr). One definition for both sides; the catalog library and the message box link it.
add_library(sk_displaytext STATIC ${CMAKE_CURRENT_LIST_DIR}/common/displaytext.cpp)
target_include_directories(sk_displaytext PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
# Linked into shared objects too (the catalog library, the GTK plugin): none of them exports it.
set_target_properties(sk_displaytext PROPERTIES CXX_VISIBILITY_PRESET hidden)
