# profile family: the INI profile operations (GetPrivateProfileStringA and friends) and the
# last-error value they report. On POSIX ours, on top of the INI engine (ini/); on Windows
# the system's own.
# The reasons printed for last-error values are the same texts on both sides.
add_library(sk_lasterror STATIC ${CMAKE_CURRENT_LIST_DIR}/common/lasterror_text.cpp)
target_link_libraries(sk_lasterror PUBLIC sk_winapi)
if(SK_SIDE STREQUAL posix)
  target_sources(sk_lasterror PRIVATE ${CMAKE_CURRENT_LIST_DIR}/posix/lasterror.cpp)

  add_library(sk_profile STATIC
    ${CMAKE_CURRENT_LIST_DIR}/posix/profile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/profile_path.cpp)
  target_link_libraries(sk_profile PUBLIC sk_winapi sk_lasterror PRIVATE sk_ini sk_base)
  # profile_path.h, for its table test.
  target_include_directories(sk_profile PUBLIC ${CMAKE_CURRENT_LIST_DIR}/posix)
else()
  # GetLastError and the profile operations are the system's.
  add_library(sk_profile INTERFACE)
  target_link_libraries(sk_profile INTERFACE sk_winapi sk_lasterror kernel32)
endif()
