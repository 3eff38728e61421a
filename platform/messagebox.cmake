# messagebox family: MessageBoxA. On POSIX a table of frontends chosen at run time (GTK
# dialog, terminal, none); the GTK dialog is a helper program the frontend starts, so programs
# never link GTK and run where it is missing. On Windows the system's own. Both answer from
# SETUPKIT_ANSWER and close after SETUPKIT_TIMEOUT.
if(SK_SIDE STREQUAL posix)
  add_library(sk_messagebox STATIC
    ${CMAKE_CURRENT_LIST_DIR}/posix/messagebox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/messagebox_tty.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/messagebox_signals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/messagebox_gtk.cpp)
  target_include_directories(sk_messagebox PUBLIC ${CMAKE_CURRENT_LIST_DIR}/posix)
  # pthread_sigmask: libpthread before glibc 2.34.
  find_package(Threads REQUIRED)
  target_link_libraries(sk_messagebox PUBLIC sk_winapi sk_base
    PRIVATE sk_prompt_timeout sk_unattended sk_kit_words sk_lasterror Threads::Threads)
  # The helper's place relative to the programs' directory, the same in the build tree and in
  # an installed one (cmake/install.cmake): the kit's private directory.
  set(SK_GTK_HELPER_DIR ${SK_PRIVATE_LIBDIR} CACHE INTERNAL "the GTK dialog helper's directory")
  target_compile_definitions(sk_messagebox PRIVATE
    SK_GTK_HELPER_FROM_BIN="../${SK_GTK_HELPER_DIR}/messagebox-gtk")

  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SK_GTK3 IMPORTED_TARGET gtk+-3.0)
  if(SK_GTK3_FOUND)
    # The helper's parts that the unit tests reach: the dialog's direction, GLib's messages, how
    # the body breaks its lines.
    add_library(sk_gtk_text STATIC
      ${CMAKE_CURRENT_LIST_DIR}/posix/gtk/direction.cpp
      ${CMAKE_CURRENT_LIST_DIR}/posix/gtk/glib_log.cpp
      ${CMAKE_CURRENT_LIST_DIR}/posix/gtk/wrap.cpp)
    target_include_directories(sk_gtk_text PUBLIC ${CMAKE_CURRENT_LIST_DIR}/posix/gtk)
    target_link_libraries(sk_gtk_text PUBLIC PkgConfig::SK_GTK3 PRIVATE sk_base)

    # <build>/<private lib dir>/messagebox-gtk, found from the program's directory at run time.
    add_executable(messagebox-gtk
      ${CMAKE_CURRENT_LIST_DIR}/posix/gtk/main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/posix/gtk/dialog.cpp)
    if(SETUPKIT_SANITIZE)
      target_sources(messagebox-gtk PRIVATE ${CMAKE_CURRENT_LIST_DIR}/posix/gtk/no_leak_check.cpp)
    endif()
    target_include_directories(messagebox-gtk PRIVATE ${CMAKE_CURRENT_LIST_DIR}/posix)
    target_link_libraries(messagebox-gtk PRIVATE sk_gtk_text PkgConfig::SK_GTK3 sk_base)
    set_target_properties(messagebox-gtk PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${SK_GTK_HELPER_DIR})
    # GTK needs no C++ runtime: one fewer library to load and bind before the window.
    sk_static_cxx_runtime(messagebox-gtk)
    # Whoever builds a program gets the dialog with it.
    add_dependencies(sk_messagebox messagebox-gtk)
  else()
    message(STATUS "GTK 3 not found: message boxes will use the terminal only")
  endif()
else()
  add_library(sk_messagebox STATIC ${CMAKE_CURRENT_LIST_DIR}/win32/messagebox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/box_text.cpp)
  target_link_libraries(sk_messagebox PUBLIC sk_winapi user32
    PRIVATE sk_prompt_timeout sk_unattended sk_base)
endif()
