#!/usr/bin/env bash
# Checks the Windows zip that scripts/package windows made, and the SDL
# source files beside it, with the binutils of the mingw-w64 target and
# icoutils' wrestool; one case a run (tests/lib/test-lib.sh):
#
#   check-windows-zip.sh --list | check-windows-zip.sh CASE FOLDER
#
# FOLDER holds colour-bands-*-windows-x86_64.zip.
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/tests/lib/test-lib.sh"
. "$root/scripts/lib/project-version.sh"
target=x86_64-w64-mingw32

# The zip, unpacked into $work/zip, its program as $program.
before_case() {
    folder=$(cd "${1:?usage: check-windows-zip.sh CASE FOLDER}" && pwd) || fail "no folder $1"
    zip=$(first_file "$folder"/colour-bands-*-windows-x86_64.zip)
    [ -f "$zip" ] || fail "no Windows zip in $folder"
    unzip -q "$zip" -d "$work/zip" || fail "cannot unpack $zip"
    program=$(ls "$work"/zip/*/colour-bands.exe)
    [ -f "$program" ] || fail "no colour-bands.exe in the zip"
}

# resource TYPE: the program's resource of that type, as bytes.
resource() { wrestool --extract --raw --type="$1" "$program"; }

# Properties and Task Manager read these: the program's own, none of
# the thread library's.
case_version_resource() {
    strings=$(resource 16 | strings -el) || fail "no version resource"
    echo "$strings"
    for want in "ProductName colour-bands" "FileVersion $version" "ProductVersion $version" \
        "LegalCopyright $(grep -m1 '^Copyright ' "$root/LICENSE")" "OriginalFilename colour-bands.exe"; do
        grep -qxF "${want#* }" <<<"$(grep -A1 -xF "${want%% *}" <<<"$strings")" ||
            fail "no $want in the version resource"
    done
    grep -qi 'mingw\|winpthread\|POSIX' <<<"$strings" && fail "the version resource is mingw-w64's"
    [ "$(wrestool --list --type=16 "$program" | wc -l)" -eq 1 ] || fail "more than one version resource"
}

# SDL's window class takes the icon named SDL_app; Explorer the first group.
case_icon() {
    wrestool --list --type=14 "$program" | grep -q "name='SDL_APP'" || fail "no icon group named SDL_app"
    wrestool --extract --type=14 "$program" >"$work/icon.ico" || fail "cannot extract the icon"
    sizes=$(icotool --list "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
    echo "icon sizes: $sizes"
    [ "$sizes" = "16 32 48 64 128 256 " ] || fail "the icon has sizes $sizes, not 16 to 256"
}

case_manifest() {
    resource 24 >"$work/manifest.xml" || fail "no manifest"
    cat "$work/manifest.xml"
    grep -q '<dpiAwareness[^>]*>PerMonitorV2' "$work/manifest.xml" || fail "no per-monitor DPI awareness"
    grep -q '<dpiAware[^>]*>true/pm<' "$work/manifest.xml" || fail "no per-monitor DPI awareness for Windows 8.1"
    for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
        1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
        grep -q "supportedOS Id=\"{$os}\"" "$work/manifest.xml" || fail "Windows $os not in supportedOS"
    done
    grep -q '<activeCodePage[^>]*>UTF-8<' "$work/manifest.xml" || fail "no UTF-8 code page"
}

# Only Windows' own DLLs and SDL.dll: the compiler's run-time is inside.
case_imports() {
    dlls=$("$target-objdump" -p "$program" | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')
    echo "imports: $dlls"
    for dll in $dlls; do
        case ${dll,,} in
        kernel32.dll | user32.dll | msvcrt.dll | gdi32.dll | advapi32.dll | shell32.dll | sdl.dll) ;;
        *) fail "imports $dll" ;;
        esac
    done
    grep -q SDL.dll <<<"$dlls" || fail "does not import SDL.dll"
}

# Windows' own protections, and the compiler's: the loader's flags for
# ASLR (64-bit too) and DEP, and the handlers of the stack protector and
# fortified calls, which libssp brings into the program itself (linked
# statically, it is no import).
case_hardening() {
    flags=$("$target-objdump" -p "$program" | sed -n '/^DllCharacteristics/,/^[^\t]/p')
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
        grep -qw "$flag" <<<"$flags" || fail "the program lacks $flag"
    done
    for handler in '*** stack smashing detected ***' '*** buffer overflow detected ***'; do
        strings "$program" | grep -qF "$handler" || fail "no libssp handler in the program: '$handler'"
    done
    echo "DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT; the stack protector's and fortify's handlers"
}

case_no_debug_sections() {
    for f in "$program" "${program%/*}/SDL.dll"; do
        sections=$("$target-objdump" -h "$f" | awk '$2 ~ /debug/ { print $2 }' | tr '\n' ' ')
        [ -z "$sections" ] || fail "${f##*/} has debug sections: $sections"
    done
    echo "no debug sections in colour-bands.exe or SDL.dll"
}

case_small() {
    size=$(stat -c %s "$zip")
    echo "the zip is $size bytes"
    [ "$size" -lt 400000 ] || fail "the zip is $size bytes, over 400 kB"
}

case_text_files() {
    for f in "$work"/zip/*/*.txt; do
        # Every line ends in CR LF.
        [ "$(grep -c $'\r$' "$f")" -eq "$(wc -l <"$f")" ] || fail "${f##*/} has lines without CR LF"
    done
    grep -q 'More info' "$work"/zip/*/README.txt || fail "README.txt says nothing of SmartScreen"
    { read -r title; read -r underline; } < <(tr -d '\r' <"$work"/zip/*/README.txt)
    [[ $underline =~ ^=+$ ]] && [ ${#underline} -eq ${#title} ] || fail "README.txt's title is not underlined to its length"
    grep -q 'Photosensitivity warning' "$work"/zip/*/README.txt || fail "README.txt carries no photosensitivity warning"
    echo "every text file ends its lines with CR LF"
}

# The source SDL.dll was built from, beside the zip, named in
# SDL-SOURCE.txt, and unpacked by dpkg-source.
case_sdl_source() {
    dsc=$(first_file "$folder"/libsdl1.2_*.dsc)
    [ -f "$dsc" ] || fail "no SDL source package beside the zip"
    for f in "$dsc" "$folder"/libsdl1.2_*.orig.tar.* "$folder"/libsdl1.2_*.debian.tar.*; do
        [ -f "$f" ] || fail "missing $f"
        grep -qF "${f##*/}" "$work"/zip/*/SDL-SOURCE.txt || fail "SDL-SOURCE.txt does not name ${f##*/}"
    done
    patch_file=$folder/sdl-windows-alt-f4.patch
    [ -f "$patch_file" ] || fail "the change made to SDL is not beside the zip"
    grep -qF "${patch_file##*/}" "$work"/zip/*/SDL-SOURCE.txt || fail "SDL-SOURCE.txt does not name ${patch_file##*/}"
    (cd "$work" && dpkg-source --no-check -x "$dsc" source >/dev/null) || fail "dpkg-source cannot unpack $dsc"
    [ -f "$work/source/src/video/windib/SDL_dibvideo.c" ] || fail "the unpacked source has no windib driver"
    patch --dry-run -p1 -d "$work/source" <"$patch_file" || fail "${patch_file##*/} does not apply to $dsc"
    echo "$(basename "$dsc") unpacks, and ${patch_file##*/} applies to it"
}

# SDL-SOURCE.txt's commands, as written, from the files beside the zip
# to the very SDL.dll in it. What they made is kept in the user's cache
# folder under a name that sums every input (the commands, SDL's source
# package and the patch, the versions of the compiler, binutils and
# make): with the same inputs, the DLL they made then is compared; with
# any other, they run again.
case_sdl_recipe() {
    mkdir "$work/recipe"
    cp "$folder"/libsdl1.2_* "$folder"/sdl-windows-*.patch "$work/recipe/"
    tr -d '\r' <"$work"/zip/*/SDL-SOURCE.txt | sed -n '/built with$/,/^[^ ]/s/^    //p' >"$work/recipe.sh"
    [ -s "$work/recipe.sh" ] || fail "SDL-SOURCE.txt gives no commands"
    cat "$work/recipe.sh"
    local inputs made
    inputs=$({ cat "$work/recipe.sh" "$work"/recipe/*; "$target-gcc" --version; "$target-ld" --version
               make --version; } | sha256sum | cut -c1-16)
    . "$root/scripts/lib/cache-folder.sh"
    made=$cache_folder/sdl-recipe-$inputs/SDL.dll
    if [ -f "$made" ]; then
        echo "these commands ran on these inputs before ($made)"
    else
        (cd "$work/recipe" && MAKEFLAGS=-j$(nproc) bash -e "$work/recipe.sh" >"$work/recipe.log" 2>&1) ||
            { tail -n 20 "$work/recipe.log"; fail "SDL-SOURCE.txt's commands fail"; }
        mkdir -p "${made%/*}"
        cp "$work/recipe/sdl/build/.libs/SDL.dll" "$made.partial" && mv "$made.partial" "$made"
    fi
    cmp "$made" "$work"/zip/*/SDL.dll || fail "the commands make another SDL.dll"
    echo "SDL-SOURCE.txt's commands make the zip's SDL.dll, byte for byte"
}

run_case "$@"
