# Cross build with one of Debian's cross compilers, for the Debian
# architecture COLOUR_BANDS_TARGET_ARCH (arm64, or s390x, big-endian),
# its programs run under qemu-user. The target's SDL 1.2 is looked for
# under COLOUR_BANDS_TARGET_ROOT, a tree of that architecture's packages
# unpacked there (scripts/fetch-target-sdl).
if(COLOUR_BANDS_TARGET_ARCH STREQUAL "arm64")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
elseif(COLOUR_BANDS_TARGET_ARCH STREQUAL "s390x")
  set(CMAKE_SYSTEM_PROCESSOR s390x)
else()
  message(FATAL_ERROR "COLOUR_BANDS_TARGET_ARCH is \"${COLOUR_BANDS_TARGET_ARCH}\": arm64 or s390x")
endif()
set(cross_triplet ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
set(cross_qemu qemu-${CMAKE_SYSTEM_PROCESSOR})
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triplet} ${COLOUR_BANDS_TARGET_ROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES COLOUR_BANDS_TARGET_ARCH COLOUR_BANDS_TARGET_ROOT)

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
  # The flags reach a shell as they are: each folder quoted, as a path
  # may have spaces.
  set(rpath_links "")
  foreach(dir IN LISTS target_library_dirs)
    string(APPEND rpath_links " -Wl,-rpath-link,\"${dir}\"")
  endforeach()
  string(STRIP "${rpath_links}" CMAKE_EXE_LINKER_FLAGS_INIT)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_qemu} -L /usr/${cross_triplet} -E LD_LIBRARY_PATH=${target_library_path})
endif()
