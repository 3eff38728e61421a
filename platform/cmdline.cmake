# cmdline family: the argument text WinMain receives, formed from a whole command line.
# One definition for both sides: the rules are the program start-up's, not the system's.
add_library(sk_cmdline STATIC ${CMAKE_CURRENT_LIST_DIR}/common/cmdline.cpp)
target_include_directories(sk_cmdline PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
