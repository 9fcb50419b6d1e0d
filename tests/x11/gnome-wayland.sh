#!/usr/bin/env bash
# The real colour-bands on GNOME's Wayland session: mutter headless on a
# virtual monitor, with XWayland, as tests/lib/mutter-session.sh starts
# it, on every release whose mutter can be one. The keys go through
# mutter's remote-desktop service. One case a run (tests/lib/test-lib.sh):
#
#   gnome-wayland.sh --list | gnome-wayland.sh CASE
#
# as_gnome_starts_it runs the program with the environment GNOME's
# session gives it, WAYLAND_DISPLAY beside DISPLAY, where each library
# takes the way it prefers. native_* cases run the SDL2-based SDL 1.2 on
# the compositor itself (SDL_VIDEODRIVER=wayland, the Wayland socket
# alone); the classic one has no Wayland driver: skipped. mutter shows
# what it composes to a screencast alone (GNOME Shell's screenshots are
# the shell's): the cases that look at the picture have mutter cast its
# monitor through PipeWire and take the cast's frames; the others count
# what the program took with the preloaded key logger
# (tests/x11/key_log.c), and need no PipeWire. Reads what
# tests/lib/demo-lib.sh reads.
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../lib/mutter-session.sh"

# The session's environment, as GNOME gives it to what it starts. The
# native_* cases are skipped on the classic library at once.
before_case() {
    expect_named_library
    # shellcheck disable=SC2154 # set by run_case (tests/lib/test-lib.sh), which shellcheck does not follow this deep
    case $case_name in
    native_*) [ "$(sdl_flavour)" = compat ] || skip "the classic SDL 1.2 has no Wayland driver" ;;
    esac
    start_gnome_wayland
    export WAYLAND_DISPLAY=$wayland_display
}

on_failure() {
    [ -s "$work/wm.log" ] && { echo "--- mutter's output:"; tail -n 20 "$work/wm.log"; }
    [ -s "$work/err" ] && { echo "--- program's stderr:"; cat "$work/err"; }
    return 0
}

# natively: the rest of the case runs the program on mutter's Wayland
# socket alone, with SDL's Wayland driver asked for.
natively() {
    unset DISPLAY XAUTHORITY
    export SDL_VIDEODRIVER=wayland
    # shellcheck disable=SC2034 # read by demo-lib.sh's start_demo
    demo_appears=wait_for_polling
}

# wait_for_polling PID: waits up to ten seconds, while PID runs, for the
# demo to take its first events, its window set up: it has no X window to
# look for.
wait_for_polling() {
    local _
    for _ in $(seq 100); do
        grep -qx polling "$work/keys" 2>/dev/null && return 0
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# expect_one_more_space BEFORE WHAT: the demo has taken BEFORE + 1 Spaces
# in all, or the case fails saying WHAT came as how many.
expect_one_more_space() {
    local taken
    taken=$(($(settled_key_downs 32) - $1))
    [ "$taken" -eq 1 ] || fail "$2 came as $taken presses"
}

# As GNOME starts it, on either library: the exact field as mutter shows
# it, Space pausing and resuming it, and Escape ending it with status 0.
# Which way it drew, through XWayland or natively, is said.
case_as_gnome_starts_it() {
    start_screencast
    start_demo
    if [ -n "$(xdotool search --class colour-bands 2>/dev/null)" ]; then
        echo "the $(sdl_flavour) library draws through XWayland"
    else
        echo "the $(sdl_flavour) library draws on mutter natively"
    fi
    expect_pause_and_resume
    key Escape
    expect_exit 5 0
}

# Natively, the exact field as mutter shows it, Space pausing and resuming
# it, and Escape ending it with status 0.
case_native_pause_resume_escape() {
    natively
    start_screencast
    start_demo
    expect_pause_and_resume
    key Escape
    expect_exit 5 0
}

# Its window takes the keyboard when mutter shows it: Space reaches it,
# one press each, and Escape ends it with status 0. (Its standard error
# may hold libdecor's lines about window decorations: not looked at.)
case_native_space_and_escape() {
    natively
    start_demo_counting_keys
    pause_with_space
    local before
    before=$(key_downs 32)
    key space
    expect_one_more_space "$before" "one Space"
    key Escape
    expect_exit 5 0
}

# A held Space is one press: the compositor repeats no key, and SDL's own
# repeat, on Wayland, is not handed to the program.
case_native_held_space_toggles_once() {
    natively
    start_demo_counting_keys
    pause_with_space
    local before _
    for _ in $(seq 5); do
        before=$(key_downs 32)
        key_down space
        sleep 1
        key_up space
        expect_one_more_space "$before" "Space held 1 s"
    done
    key Escape
    expect_exit 5 0
}

# mutter's own Alt+F4 asks the window to close: status 0.
case_native_alt_f4() {
    natively
    start_demo_counting_keys
    pause_with_space
    close_with_alt_f4
    expect_exit 1 0
}

run_case "$@"
