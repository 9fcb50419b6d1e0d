# Cross build for 64-bit Windows with Debian's mingw-w64 compiler. SDL 1.2
# is looked for under CMAKE_FIND_ROOT_PATH, which the caller points at SDL
# built for Windows (scripts/fetch-windows-sdl).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(cross_triplet x86_64-w64-mingw32)
# The POSIX thread model: GoogleTest needs std::mutex, which the win32
# one lacks.
set(CMAKE_C_COMPILER ${cross_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${cross_triplet}-windres)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The compiler's own run-time libraries, the thread library among them,
# go into the program from their archives, so that it needs no DLL beside
# SDL.dll, which it names by its import library's path; only what is
# called comes in. No link time stamp: the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
# Test programs run under Wine; Debian keeps its 64-bit loader out of PATH.
find_program(COLOUR_BANDS_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(COLOUR_BANDS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${COLOUR_BANDS_WINE})
endif()
