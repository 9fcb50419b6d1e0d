# What every cross build with one of Debian's cross compilers shares. The
# toolchain file of an architecture sets CMAKE_SYSTEM_PROCESSOR,
# cross_triplet and cross_qemu, then includes this. The target's SDL 1.2
# is looked for under COLOUR_BANDS_TARGET_ROOT, a tree of that
# architecture's packages unpacked there (scripts/fetch-target-sdl).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triplet} ${COLOUR_BANDS_TARGET_ROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES COLOUR_BANDS_TARGET_ROOT)

# Every library folder of the unpacked tree: for the linker, to resolve
# what libSDL needs, and for the emulated loader, which runs the tests.
if(COLOUR_BANDS_TARGET_ROOT)
  file(GLOB_RECURSE target_libraries LIST_DIRECTORIES false "${COLOUR_BANDS_TARGET_ROOT}/*.so*")
  set(target_library_dirs "")
  foreach(library IN LISTS target_libraries)
    get_filename_component(dir ${library} DIRECTORY)
    list(APPEND target_library_dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES target_library_dirs)
  list(JOIN target_library_dirs ":" target_library_path)
  list(JOIN target_library_dirs ",-rpath-link," rpath_links)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${rpath_links}")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_qemu} -L /usr/${cross_triplet} -E LD_LIBRARY_PATH=${target_library_path})
endif()
