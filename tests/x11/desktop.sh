#!/usr/bin/env bash
# The real colour-bands under a desktop's window manager, on a virtual X
# server whose keys repeat as a desktop's do, one case a run
# (tests/lib/test-lib.sh):
#
#   desktop.sh --list | desktop.sh CASE
#
# Reads WINDOW_MANAGER, xfwm4 (Xfce's) or mutter (GNOME's), and what e2e.sh
# reads (tests/lib/demo-lib.sh). mutter runs as this release's GNOME runs
# it (tests/lib/mutter-session.sh): the window manager of Xvfb where it
# can still be one, else a headless Wayland compositor, the program its
# XWayland's client, its keys through mutter; GNOME_SESSION=wayland asks
# for that where mutter can be both.
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../lib/mutter-session.sh"

# start_window_manager: the window manager, as a session starts it, on
# the display; the case fails if it does not take over within 15 s. One
# that dies as it starts (mutter now and then, on a busy machine) is
# started again once; a second death skips the case, saying so, as it
# says nothing of the program.
start_window_manager() {
    local attempt
    for attempt in 1 2; do
        launch_window_manager && return 0
        [ -n "$wm_pid" ] || fail "$WINDOW_MANAGER did not take over the display: $(tail -n 5 "$work/wm.log")"
        echo "$WINDOW_MANAGER died as it started (attempt $attempt): $(tail -n 3 "$work/wm.log")"
    done
    skip "$WINDOW_MANAGER died twice as it started"
}

# launch_window_manager: one start of it. Returns 0 once it has taken over
# and is still there a moment later; 1 with wm_pid cleared if it died, 1
# with wm_pid set if it runs but has not taken over after 15 s.
launch_window_manager() {
    case ${WINDOW_MANAGER:?} in
    xfwm4) xfwm4 --replace --sm-client-disable ;;
    mutter) mutter --replace --x11 --sm-disable ;;
    *) fail "no such window manager: $WINDOW_MANAGER" ;;
    esac >"$work/wm.log" 2>&1 &
    wm_pid=$!
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null'
    local _
    for _ in $(seq 150); do
        if wmctrl -m >/dev/null 2>&1; then
            sleep 0.5
            kill -0 "$wm_pid" 2>/dev/null && return 0
            break
        fi
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$wm_pid" 2>/dev/null && return 1
    wait "$wm_pid" 2>/dev/null
    wm_pid=""
    return 1
}

# The desktop's session, x11 or wayland (gnome_session): xfwm4's is X11.
desktop_session() {
    if [ "${WINDOW_MANAGER:?}" = mutter ]; then gnome_session; else echo x11; fi
}

# xfwm4 finds its settings (xfconf) on the session bus. mutter on an X
# server goes without: given a bus with none of the rest of a GNOME
# session on it, it stops taking its own key bindings, Alt+F4 among them.
before_case() {
    expect_named_library
    needs "${WINDOW_MANAGER:?}" wmctrl xset dbus-daemon
    session=$(desktop_session)
    case $session in
    x11)
        start_xvfb 640x480
        if [ "$WINDOW_MANAGER" = xfwm4 ]; then start_session_bus; fi
        start_window_manager
        ;;
    wayland) start_gnome_wayland ;;
    *) skip "this $WINDOW_MANAGER can be neither an X window manager nor a headless Wayland compositor" ;;
    esac
}

# What the window manager showed, for a case that failed.
on_failure() {
    [ -s "$work/wm.log" ] && { echo "--- $WINDOW_MANAGER's output:"; tail -n 20 "$work/wm.log"; }
    [ -s "$work/err" ] && { echo "--- program's stderr:"; cat "$work/err"; }
    return 0
}

# expect_it_still_plays: after what the case did, Space stops the motion
# (the demo started counting its keys) and Escape ends it with status 0.
# The SDL2-based library is full screen again by then, an exact frame; the
# classic one may have dropped to a 640 x 480 window in the window
# manager's frame, where the picture is seen to stand still only.
expect_it_still_plays() {
    kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended"
    pause_with_space
    if [ "$(sdl_flavour)" = compat ]; then
        expect_paused_on_a_frame
    else
        expect_standing_still
    fi
    key Escape
    expect_clean_exit 5
}

case_pause_resume_escape() {
    start_demo
    expect_pause_and_resume
    key Escape
    expect_clean_exit 5
}

# Each hold must reach the program as one press, which no picture can
# show: the preloaded logger counts them.
case_held_space_toggles_once() {
    start_demo_counting_keys
    local _
    for _ in $(seq 20); do hold_space 1; done
    expect_it_still_plays
}

case_window_manager_close() {
    start_demo
    wmctrl -x -c colour-bands.colour-bands || fail "wmctrl found no window to close"
    expect_clean_exit 5
}

# On an X server the classic library takes the keyboard in full screen;
# a Wayland compositor gives XWayland's clients no such grab, and Alt+F4
# reaches it from either library.
case_alt_f4() {
    [ "$session" = x11 ] && [ "$(sdl_flavour)" = classic ] &&
        skip "the classic library takes the keyboard in full screen: Alt+F4 never reaches the window manager"
    start_demo
    close_with_alt_f4
    expect_clean_exit 1
}

case_another_window_over_it() {
    start_demo_counting_keys
    xlogo -geometry 300x200+100+100 &
    local other=$!
    xdotool search --sync --onlyvisible --class xlogo >/dev/null || fail "the other window did not appear"
    sleep 0.5
    kill "$other"
    wait "$other" 2>/dev/null
    sleep 1
    expect_it_still_plays
}

case_minimise_and_restore() {
    start_demo_counting_keys
    local window
    window=$(xdotool search --class colour-bands | head -n 1)
    xdotool windowminimize "$window" || fail "xdotool cannot minimise it"
    sleep 1
    wmctrl -x -a colour-bands.colour-bands || fail "wmctrl cannot bring it back"
    sleep 1
    expect_it_still_plays
}

run_case "$@"
