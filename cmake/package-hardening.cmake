# The hardening Debian gives its packages' binaries, for the programs, the library and the GTK helper
# of every native build but the sanitizer and fuzz ones: fortified libc calls (they need an
# optimising build), stack protector, position-independent executables, and a read-only
# relocation table bound at load time (relro, bindnow). Included before the targets exist.
if(WIN32 OR SETUPKIT_SANITIZE OR SETUPKIT_FUZZ)
  return()
endif()
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
# -U first: some compilers (Ubuntu's) define a level of their own.
add_compile_options(
  "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
  -fstack-protector-strong -fstack-clash-protection)
add_link_options(-Wl,-z,relro -Wl,-z,now)
