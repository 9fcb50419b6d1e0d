#!/usr/bin/env bash
# Checks the Debian package that scripts/package made, with the tools
# Debian checks its own packages with; one case a run
# (tests/lib/test-lib.sh):
#
#   check-package.sh --list
#   check-package.sh CASE FOLDER                 (FOLDER holds colour-bands_*.deb)
#   check-package.sh same_files FOLDER OTHER_FOLDER
#
# The depends case reads SDL12_COMPAT_FOLDER, the folder
# scripts/fetch-sdl12-compat fetched the SDL2-based SDL 1.2's packages into.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/tests/lib/test-lib.sh"

# The package, as $deb, unpacked into $work/root.
before_case() {
    deb=$(ls "${1:?usage: check-package.sh CASE FOLDER}"/colour-bands_*.deb 2>/dev/null | head -n 1)
    [ -f "$deb" ] || fail "no package in $1"
    dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb cannot unpack $deb"
}

# relation_holds "NAME (OP VERSION)" NAME VERSION: whether a package NAME
# at VERSION (installed, or provided at that version) satisfies it.
relation_holds() {
    local relation=$1 name=$2 version=$3 op want
    [ "${relation%% *}" = "$name" ] || return 1
    case $relation in
    *"("*")"*)
        op=$(sed 's/.*(\([<>=]*\) .*/\1/' <<<"$relation")
        want=$(sed 's/.*([<>=]* \(.*\))/\1/' <<<"$relation")
        case $op in
        '>=') op=ge ;; '<=') op=le ;; '>>') op=gt ;; '<<') op=lt ;; '=') op=eq ;;
        *) return 1 ;;
        esac
        dpkg --compare-versions "$version" "$op" "$want"
        ;;
    *) return 0 ;;
    esac
}

# depends_accepts NAME VERSION: whether the SDL clause of Depends, one of
# its alternatives, is satisfied by NAME at VERSION.
depends_accepts() {
    local clause alternative
    clause=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -i 'sdl') || return 1
    while read -r alternative; do
        relation_holds "$alternative" "$1" "$2" && return 0
    done < <(tr '|' '\n' <<<"$clause" | sed 's/^ *//; s/ *$//')
    return 1
}

# Errors and warnings fail; lintian's own notes on running as root do not.
case_lintian() {
    out=$(lintian --fail-on error,warning "$deb" 2>&1)
    status=$?
    echo "$out"
    [ "$status" -eq 0 ] || fail "lintian found errors or warnings"
}

case_desktop_entry() {
    entry=$work/root/usr/share/applications/colour-bands.desktop
    [ -f "$entry" ] || fail "no menu entry in the package"
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    for size in 64 128 256; do
        icon=$work/root/usr/share/icons/hicolor/${size}x$size/apps/colour-bands.png
        [ "$(pngtopnm "$icon" 2>/dev/null | head -c 2)" = P6 ] || fail "no $size-pixel PNG icon"
        pngtopnm "$icon" | head -n 2 | grep -qx "$size $size" || fail "the $size-pixel icon is not $size x $size"
    done
    grep -qx 'Exec=colour-bands' "$entry" && [ -x "$work/root/usr/games/colour-bands" ] ||
        fail "the menu entry does not start the packaged program"
}

case_manual_page() {
    page=$work/root/usr/share/man/man6/colour-bands.6.gz
    [ -f "$page" ] || fail "no manual page in section 6"
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/page.txt") ||
        fail "man failed: $out"
    [ -z "$out" ] || fail "man warns: $out"
    for text in 'Photosensitivity warning' 'Space' 'Escape' 'EXIT STATUS' 'Unable to init SDL:' 'Unable to set 640x480 video:' \
        'SDL_VIDEODRIVER' 'SDL_AUDIODRIVER' 'DISPLAY'; do
        grep -qF -- "$text" "$work/page.txt" || fail "the manual page does not mention $text"
    done
    version=$(dpkg-deb -f "$deb" Version)
    grep -qF "colour-bands $version" "$work/page.txt" || fail "the manual page is not of version $version"
}

case_depends() {
    echo "Depends: $(dpkg-deb -f "$deb" Depends)"
    classic=$(dpkg-query -W -f='${Version}' libsdl1.2debian 2>/dev/null) ||
        fail "the classic SDL 1.2 is not installed here to check against"
    depends_accepts libsdl1.2debian "$classic" || fail "Depends refuses the classic SDL 1.2 $classic"
    # The SDL2-based library's shim package stands in for the classic one.
    [ -n "${SDL12_COMPAT_FOLDER:-}" ] ||
        skip "SDL12_COMPAT_FOLDER names no folder of the SDL2-based SDL 1.2's packages (scripts/fetch-sdl12-compat)"
    shim=$(ls "$SDL12_COMPAT_FOLDER"/libsdl1.2-compat-shim_*.deb 2>/dev/null | head -n 1)
    [ -f "$shim" ] || fail "no libsdl1.2-compat-shim package in $SDL12_COMPAT_FOLDER"
    provided=$(dpkg-deb -f "$shim" Provides | tr ',' '\n' | grep 'libsdl1.2debian') ||
        fail "the shim package provides no libsdl1.2debian"
    provided_version=$(sed 's/.*(= \(.*\))/\1/' <<<"$provided")
    depends_accepts libsdl1.2debian "$provided_version" ||
        fail "Depends refuses the SDL2-based SDL 1.2 (its shim provides $provided)"
}

case_appstream() {
    metainfo=$(ls "$work"/root/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -n 1)
    [ -f "$metainfo" ] || fail "no AppStream metainfo in the package"
    # The screenshot's address is checked where the project is published.
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli finds faults"
    grep -q 'Photosensitivity warning' "$metainfo" || fail "the metainfo's description carries no photosensitivity warning"
    grep -qF '<launchable type="desktop-id">colour-bands.desktop</launchable>' "$metainfo" &&
        [ -f "$work/root/usr/share/applications/colour-bands.desktop" ] ||
        fail "the metainfo does not launch the packaged menu entry"
}

# Another route to the package: the same files in the same places.
case_same_files() {
    other=$(ls "${2:?usage: check-package.sh same_files FOLDER OTHER_FOLDER}"/colour-bands_*.deb | head -n 1)
    [ -f "$other" ] || fail "no package in $2"
    diff <(dpkg-deb -c "$deb" | awk '{ print $1, $6 }' | sort) \
        <(dpkg-deb -c "$other" | awk '{ print $1, $6 }' | sort) || fail "the two packages hold different files"
}

run_case "$@"
