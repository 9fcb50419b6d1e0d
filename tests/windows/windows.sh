#!/usr/bin/env bash
# The Windows zip's program under Wine on a virtual X server with no
# window manager, as on Windows itself, one case a run
# (tests/lib/test-lib.sh):
#
#   windows.sh --list | windows.sh CASE
#
# Reads WINDOWS_PACKAGE_FOLDER (where scripts/package windows put the
# zip), WINE (the loader; the prefix and Wine's settings come from the
# environment), WINESERVER (Wine's server, which the loader starts too),
# FRAME_MATCH and WM_CLOSE (tests/lib/demo-lib.sh).
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../lib/demo-lib.sh"

# use_windows_program [FOLDER]: the Windows program, unpacked into FOLDER
# (of $work) from the zip that scripts/package windows made in
# WINDOWS_PACKAGE_FOLDER, run under Wine (WINE, the loader, with
# the prefix and settings the test's environment gives) with SDL's GDI
# driver; Wine's server is ended with the session, so that the next case
# meets none of its state (the screen's size it last saw, for one).
use_windows_program() {
    local zip folder=$work/${1:-zip}
    zip=$(first_file "${WINDOWS_PACKAGE_FOLDER:?}"/colour-bands-*-windows-x86_64.zip)
    [ -f "$zip" ] || fail "no Windows zip in $WINDOWS_PACKAGE_FOLDER"
    unzip -q "$zip" -d "$folder" || fail "cannot unpack $zip"
    COLOUR_BANDS=$(ls "$folder"/*/colour-bands.exe)
    [ -f "$COLOUR_BANDS" ] || fail "no colour-bands.exe in the zip"
    RUNNER=${WINE:?}
    [ -x "${WINESERVER:-}" ] || fail "no Wine server (WINESERVER is '${WINESERVER:-}')"
    export SDL_VIDEODRIVER=windib
    at_session_end="$WINESERVER -k"
}

# expect_failure_window: the Windows program, started with a video driver
# that does not exist, shows its failure line in a message box titled
# colour-bands and waits; Return dismisses it, and then it ends with
# status 1, the line also in stdout.txt beside the program.
expect_failure_window() {
    SDL_VIDEODRIVER=no-such-driver SDL_AUDIODRIVER=dummy demo >"$work/out" 2>"$work/err" &
    demo_pid=$!
    local _ box=""
    for _ in $(seq 100); do
        box=$(xdotool search --name '^colour-bands$' 2>/dev/null)
        [ -n "$box" ] && break
        kill -0 "$demo_pid" 2>/dev/null || fail "the program ended without showing its message"
        sleep 0.2
    done
    [ -n "$box" ] || fail "no message window titled colour-bands"
    sleep 1
    kill -0 "$demo_pid" 2>/dev/null || fail "the program did not wait for its message to be read"
    key Return
    wait_for_exit "$demo_pid" 10 || fail "Return did not dismiss the message"
    demo_pid=""
    local messages=${COLOUR_BANDS%/*}/stdout.txt
    [ -f "$messages" ] || fail "no stdout.txt beside the program"
    tr -d '\r' <"$messages" >"$work/out"
    expect_failure_line 'Unable to init SDL: '
    rm -f "$messages"
}

case_pause_resume_escape() {
    use_windows_program
    start_xvfb 640x480
    start_demo
    expect_pause_and_resume
    key Escape
    expect_exit 10 0
}

case_window_close() {
    use_windows_program
    start_xvfb 640x480
    start_demo
    "$WM_CLOSE" || fail "no window takes the close request"
    expect_exit 10 0
}

# The system's close key, with no window manager, as on Windows.
case_alt_f4() {
    use_windows_program
    start_xvfb 640x480
    start_demo
    key alt+F4
    expect_exit 10 0
}

# No console: the message is shown in a window of its own, which waits
# for the user, and is in stdout.txt beside the program.
case_init_failure() {
    use_windows_program
    start_xvfb 640x480
    expect_failure_window
}

# A folder named outside any one ANSI code page, with spaces: the
# program runs from it, and a failed start's stdout.txt is written there.
# Wine reads a Unix path in the locale's character set, where the POSIX
# locale's ASCII has no such name: the case is in a UTF-8 locale of its
# own, whatever the run's.
case_non_ascii_folder() {
    in_utf8_locale
    use_windows_program "Démo Демо Ωμέγα"
    start_xvfb 640x480
    expect_failure_window
    start_demo
    key space
    expect_paused_on_a_frame
    key Escape
    expect_exit 10 0
}

# The same, started in the POSIX locale, a login's without
# /etc/default/locale, whatever the run's.
case_non_ascii_folder_from_posix_locale() {
    in_posix_locale
    case_non_ascii_folder
}

# screen_size: the screen's size as RandR gives it, such as 1024x768.
# Wine sets the mode through RandR's outputs, which XFree86-VidMode, the
# classic library's own way on X11 (expect_mode), does not see.
screen_size() { xrandr 2>/dev/null | sed -n 's/.* current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'; }

# expect_screen_size SIZE WHEN: the screen is SIZE within ten seconds,
# or the case fails saying WHEN it was not: Wine may set the mode a
# moment after the window is up.
expect_screen_size() {
    local _
    for _ in $(seq 50); do
        [ "$(screen_size)" = "$1" ] && return 0
        sleep 0.2
    done
    fail "the screen is at $(screen_size) $2, not $1"
}

# A screen larger than 640 x 480 whose mode can change (Xorg's dummy
# driver at 1024 x 768), with no window manager, as on Windows: the
# program switches it to 640 x 480 and shows the exact frame on all of
# it, and Escape and Alt+F4 each give the screen its own mode back.
case_full_screen_on_a_larger_screen() {
    needs_xorg
    needs xrandr
    use_windows_program
    start_xorg
    expect_screen_size 1024x768 "before it starts"
    local how
    for how in Escape alt+F4; do
        start_demo
        expect_screen_size 640x480 "while it runs"
        key space
        expect_paused_on_a_frame
        key "$how"
        expect_exit 10 0
        expect_screen_size 1024x768 "after $how"
    done
}

run_case "$@"
