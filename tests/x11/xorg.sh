#!/usr/bin/env bash
# The real colour-bands on an Xorg server that switches modes (the dummy
# video driver, tests/x11/xorg-dummy.conf, at 1024 x 768), under openbox,
# one case a run (tests/lib/test-lib.sh): the screen's mode while it runs,
# and the screen's own mode back after each way it ends.
#
#   xorg.sh --list | xorg.sh CASE
#
# Reads what e2e.sh reads (tests/lib/demo-lib.sh). Xorg is started as
# itself, not through its console wrapper, and so runs for any user.
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../lib/demo-lib.sh"

# Under a window manager, as a desktop runs it: without one, the classic
# library is asked not to switch (its own window would cover the picture),
# which monitors.sh checks.
before_case() {
    expect_named_library
    needs_xorg
    needs xvidtune wmctrl
    start_xorg
    start_openbox
    expect_mode 1024x768 "before it starts"
}

# What it runs at: the classic library switches the screen to 640 x 480,
# the SDL2-based one scales onto the screen as it is.
mode_while_it_runs() {
    if [ "$(sdl_flavour)" = classic ]; then echo 640x480; else echo 1024x768; fi
}

# ends_restoring_the_mode HOW STATUS: starts the demo, sees the mode it
# runs at, ends it HOW (a key, close or a signal's name), and checks it
# ended with STATUS and the screen is at 1024 x 768 again.
ends_restoring_the_mode() {
    start_demo
    expect_mode "$(mode_while_it_runs)" "while it runs"
    case $1 in
    Escape) key Escape ;;
    close) wmctrl -x -c colour-bands.colour-bands || fail "wmctrl found no window to close" ;;
    *) signal "$1" ;;
    esac
    expect_exit 5 "$2"
    expect_mode 1024x768 "after it ended ($1)"
}

case_escape() { ends_restoring_the_mode Escape 0; }
case_window_close() { ends_restoring_the_mode close 0; }
case_sigterm() { ends_restoring_the_mode TERM 0; }
case_sigint() { ends_restoring_the_mode INT 0; }
case_sighup() { ends_restoring_the_mode HUP 0; }

# Another program holds the pointer and the keyboard: the classic library
# gives up after a few seconds, saying why, and never switched the mode;
# the SDL2-based one starts without the input and ends on SIGTERM.
case_input_held_leaves_the_mode() {
    hold_input_elsewhere
    if [ "$(sdl_flavour)" = classic ]; then
        run_expecting_failure 20
        expect_failure_line 'Unable to set 640x480 video: Another program holds the keyboard or the pointer'
    else
        start_demo
        signal TERM
        expect_exit 5 0
    fi
    expect_mode 1024x768 "after it ended"
}

# The screen's size changed under it (xrandr -s 800x600, as a user or a
# display settings tool does), then Escape: every run ends with status 0,
# nothing said, however the server took the requests that the change
# made wrong; the size it was given back after each.
case_screen_size_changed() {
    needs xrandr
    local run
    for run in $(seq 8); do
        start_demo
        xrandr -s 800x600 >/dev/null 2>&1 || fail "xrandr cannot change the size"
        sleep 0.5
        key Escape
        expect_clean_exit 5
        xrandr -s 1024x768 >/dev/null 2>&1
        echo "run $run: the size changed, Escape gave status 0"
    done
}

run_case "$@"
