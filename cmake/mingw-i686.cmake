# Cross-build for 32-bit Windows with mingw-w64 (Debian's g++-mingw-w64-i686).
#
# The -posix compiler variants: their C++ runtime has std::mutex and std::thread (GoogleTest
# needs them). Everything is linked with -static, so the programs import only system DLLs (and
# DRENLIB.dll) and nothing of the compiler's runtime has to be shipped.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(SK_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${SK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SK_MINGW_TRIPLET}-windres)
find_program(SK_DLLTOOL ${SK_MINGW_TRIPLET}-dlltool REQUIRED)
find_program(SK_OBJDUMP ${SK_MINGW_TRIPLET}-objdump REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${SK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine (tests/windows/wine-run sets up the prefix and the server).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run)
