# messagebox family: MessageBoxA. On POSIX a table of frontends chosen at run time (GTK
# dialog, terminal, none); the GTK one is a plugin opened with dlopen, so programs never link
# GTK and run where it is missing. On Windows the system's own, behind the same answers from
# SETUPKIT_ANSWER and time-outs (SETUPKIT_TIMEOUT).
if(SK_SIDE STREQUAL posix)
  add_library(sk_messagebox STATIC
    ${CMAKE_CURRENT_LIST_DIR}/posix/messagebox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/messagebox_tty.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/messagebox_signals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/messagebox_gtk_loader.cpp)
  target_include_directories(sk_messagebox PUBLIC ${CMAKE_CURRENT_LIST_DIR}/posix)
  target_link_libraries(sk_messagebox PUBLIC sk_winapi sk_base ${CMAKE_DL_LIBS}
    PRIVATE sk_prompt_timeout sk_unattended sk_kit_words)

  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SK_GTK3 IMPORTED_TARGET gtk+-3.0)
  if(SK_GTK3_FOUND)
    # <build>/lib/setupkit/messagebox-gtk.so, found next to the program at run time.
    add_library(sk_messagebox_gtk MODULE ${CMAKE_CURRENT_LIST_DIR}/posix/gtk/messagebox_gtk.cpp)
    target_include_directories(sk_messagebox_gtk PRIVATE ${CMAKE_CURRENT_LIST_DIR}/posix)
    target_link_libraries(sk_messagebox_gtk PRIVATE PkgConfig::SK_GTK3 sk_base)
    set_target_properties(sk_messagebox_gtk PROPERTIES
      PREFIX ""
      OUTPUT_NAME messagebox-gtk
      CXX_VISIBILITY_PRESET hidden
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/setupkit)
    target_link_options(sk_messagebox_gtk PRIVATE -Wl,--no-undefined)
    # Whoever builds a program gets the dialog with it.
    add_dependencies(sk_messagebox sk_messagebox_gtk)
  else()
    message(STATUS "GTK 3 not found: message boxes will use the terminal only")
  endif()
else()
  add_library(sk_messagebox STATIC ${CMAKE_CURRENT_LIST_DIR}/win32/messagebox.cpp)
  target_link_libraries(sk_messagebox PUBLIC sk_winapi user32
    PRIVATE sk_prompt_timeout sk_unattended)
endif()
