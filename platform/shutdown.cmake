# Timed wait (event objects), the shutdown request and the notice before it. On POSIX the
# request goes to systemd-logind over the system bus through libsystemd's sd-bus; on Windows the
# system has both. The program asks through request_shutdown (shutdown_request.h, the same file
# name on both sides): on Windows it adds the privilege step before the system's ExitWindowsEx.
if(SK_SIDE STREQUAL posix)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SK_LIBSYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
  # The event's timed wait is a condition variable: libpthread before glibc 2.34.
  find_package(Threads REQUIRED)

  add_library(sk_shutdown STATIC
    posix/event.cpp
    posix/shutdown.cpp
    posix/shutdown_request.cpp
    posix/shutdown_notice.cpp)
  target_link_libraries(sk_shutdown
    PUBLIC sk_winapi
    PRIVATE sk_lasterror sk_base sk_kit_words PkgConfig::SK_LIBSYSTEMD Threads::Threads)
else()
  add_library(sk_shutdown STATIC win32/shutdown_request.cpp win32/shutdown_notice.cpp)
  target_link_libraries(sk_shutdown PUBLIC sk_winapi user32 advapi32 PRIVATE sk_lasterror sk_base)
endif()
