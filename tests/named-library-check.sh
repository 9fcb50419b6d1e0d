#!/usr/bin/env bash
# Each table of real-program cases runs on the SDL 1.2 library its run
# names, and on no other: named the library the program does not load,
# or a folder that holds none, every case fails before it starts
# anything; named the one it loads, a case runs the program. One case a
# run (tests/lib/test-lib.sh):
#
#   named-library-check.sh --list | named-library-check.sh CASE
#
# Reads COLOUR_BANDS, the program.
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib/test-lib.sh"

# A case of each table of real-program cases, with what it reads.
scripts=("x11/e2e.sh no_display" "x11/desktop.sh pause_resume_escape" "x11/xorg.sh escape"
    "x11/monitors.sh $(bash "$here/x11/monitors.sh" --list | head -n 1)"
    "x11/gnome-wayland.sh $(bash "$here/x11/gnome-wayland.sh" --list | head -n 1)"
    "wayland/wayland.sh xwayland_pause_escape")

# The library the program loads here, and the other one.
loaded() {
    case $("$here/../scripts/sdl-flavour" "${COLOUR_BANDS:?}") in
    sdl12-compat*) echo compat ;;
    *) echo classic ;;
    esac
}
other() { if [ "$(loaded)" = classic ]; then echo compat; else echo classic; fi; }

# run_script "SCRIPT CASE" VARIABLE=VALUE...: the case, with those in its
# environment, its output in $work/out; its status.
run_script() {
    local script case
    read -r script case <<<"$1"
    shift
    env WINDOW_MANAGER=xfwm4 "$@" bash "$here/$script" "$case" >"$work/out" 2>&1
}

# expect_refused "SCRIPT CASE" WHY VARIABLE=VALUE...: the case fails,
# saying WHY, and started no X server.
expect_refused() {
    local entry=$1 why=$2
    shift 2
    run_script "$entry" "$@"
    local status=$?
    [ "$status" -eq 1 ] || fail "$entry ended with status $status, not 1: $(cat "$work/out")"
    grep -qF "$why" "$work/out" || fail "$entry did not say \"$why\": $(cat "$work/out")"
    ! grep -q 'Xvfb\|started' "$work/out" || fail "$entry started something first: $(cat "$work/out")"
}

case_another_library_named() {
    local entry
    for entry in "${scripts[@]}"; do
        expect_refused "$entry" "not the $(other) one named" SDL_FLAVOUR="$(other)"
    done
}

case_folder_without_library() {
    mkdir "$work/lib"
    ln -s libSDL-1.2.so.0.11.4 "$work/lib/libSDL-1.2.so.0"
    local entry
    for entry in "${scripts[@]}"; do
        expect_refused "$entry" "holds no libSDL-1.2.so.0" SDL_LIBRARY_DIR="$work/lib" SDL_FLAVOUR="$(loaded)"
    done
}

# Named the library it loads, the case that needs no display gets past
# the check and runs the program (whose verdict there is e2e's).
case_its_own_library_named() {
    run_script "${scripts[0]}" SDL_FLAVOUR="$(loaded)"
    ! grep -q 'one named\|holds no libSDL' "$work/out" || fail "no_display was refused: $(cat "$work/out")"
    grep -q "^PASS: no_display\|program's std" "$work/out" || fail "no_display ran no program: $(cat "$work/out")"
}

run_case "$@"
