# What every cross build with one of Debian's cross compilers shares. The
# toolchain file of an architecture sets CMAKE_SYSTEM_PROCESSOR and
# cross_triplet, then includes this. The target's SDL 1.2 is looked for
# under CMAKE_FIND_ROOT_PATH, which the caller sets to a tree of that
# architecture's packages unpacked there (scripts/cross-test).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${cross_triplet})
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
