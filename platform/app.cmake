# app family: the application frame (CWinApp, AfxWinMain, WinMain). The same code serves both
# sides, since neither has an application framework we could use.
add_library(sk_app STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/app/app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app/winmain.cpp)
target_include_directories(sk_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/app/include)
target_link_libraries(sk_app PUBLIC sk_winapi PRIVATE sk_base)
