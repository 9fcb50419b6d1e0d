# shellcheck shell=bash
# What the SDL 1.2 fetch scripts share. Source this file; it defines
# functions only.

# library_flavour FILE: "classic" or "compat" (the SDL2-based library),
# for an SDL 1.2 library file; the SDL2-based one loads SDL2 by name at
# start-up.
library_flavour() {
    if grep -qa 'libSDL2-2\.0\.so' "$(readlink -f "$1")"; then echo compat; else echo classic; fi
}

# sdl_library_folder FOLDER FLAVOUR: the folder under FOLDER whose
# libSDL-1.2.so.0 is a library, not a link to nothing, of that flavour;
# nothing where there is none.
sdl_library_folder() {
    local library
    while IFS= read -r library; do
        [ -f "$library" ] && [ "$(library_flavour "$library")" = "$2" ] && { dirname "$library"; return 0; }
    done < <(find "$1" -name libSDL-1.2.so.0 2>/dev/null | sort)
    return 0
}
