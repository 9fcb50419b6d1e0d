#!/usr/bin/env bash
# The real colour-bands on a Wayland desktop: Debian's Weston, with
# XWayland, in a window of its own on a virtual X server (Weston's
# headless backend has no keyboard), keys sent with xdotool to that
# server reaching the client Weston gives the focus, screenshots of it
# through xwd. One case a run (tests/lib/test-lib.sh):
#
#   wayland.sh --list | wayland.sh CASE
#
# native_* cases run the program on the compositor itself, as the
# SDL2-based SDL 1.2 does where only WAYLAND_DISPLAY is set (the classic
# one has no Wayland driver: skipped); xwayland_* ones through XWayland,
# as both libraries do where DISPLAY is set too, on either library.
# Reads what tests/lib/demo-lib.sh reads.
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../lib/demo-lib.sh"

before_case() { expect_named_library; }

# start_compositor: Xvfb at 640 x 480, the pointer in its bottom right
# corner, and Weston's kiosk shell on it (every window full screen, no
# panel), its socket in a private runtime folder, XWayland started with
# it; sets compositor_pid, wayland_display, runtime_dir and
# xwayland_display. Weston draws its pointer's tip over the corner, which
# exact-frame checks leave out. A Weston that dies as it starts is started
# again once; a second death skips the case, saying so.
start_compositor() {
    needs weston Xwayland
    start_xvfb 640x480
    xdotool mousemove 639 479
    left_out=(632 472 8 8)
    runtime_dir=$work/runtime
    mkdir -m 700 "$runtime_dir"
    wayland_display=colour-bands-test
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill "$compositor_pid" 2>/dev/null; wait "$compositor_pid" 2>/dev/null'
    local attempt
    for attempt in 1 2; do
        launch_compositor && return 0
        echo "Weston died as it started (attempt $attempt):"
        tail -n 5 "$work/weston.log"
    done
    skip "Weston died twice as it started"
}

# launch_compositor: one start of Weston. Returns 1 if it dies before its
# socket and its XWayland are there; fails the case if it runs on without
# them for ten seconds.
launch_compositor() {
    rm -f "$runtime_dir/$wayland_display" "$runtime_dir/$wayland_display.lock"
    XDG_RUNTIME_DIR=$runtime_dir weston --backend=x11-backend.so --width=640 --height=480 --use-pixman \
        --no-config --shell=kiosk-shell.so --socket="$wayland_display" --xwayland >"$work/weston.log" 2>&1 &
    compositor_pid=$!
    local _
    xwayland_display=""
    for _ in $(seq 100); do
        xwayland_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log")
        [ -n "$xwayland_display" ] && [ -S "$runtime_dir/$wayland_display" ] && return 0
        kill -0 "$compositor_pid" 2>/dev/null || { wait "$compositor_pid" 2>/dev/null; return 1; }
        sleep 0.1
    done
    cat "$work/weston.log"
    fail "Weston started no XWayland"
}

# start_demo_on native|xwayland: the demo started on the compositor, or
# on its XWayland, as a Wayland desktop starts it; then waits until it
# draws (natively it has no X window to wait for; wait_for_drawing).
start_demo_on() {
    case $1 in
    native)
        # The subshell becomes the program (demo execs it): $! is its PID.
        (
            unset DISPLAY
            WAYLAND_DISPLAY=$wayland_display XDG_RUNTIME_DIR=$runtime_dir SDL_AUDIODRIVER=dummy demo
        ) >"$work/out" 2>"$work/err" &
        ;;
    xwayland)
        DISPLAY=$xwayland_display WAYLAND_DISPLAY="$wayland_display" XDG_RUNTIME_DIR="$runtime_dir" \
            SDL_AUDIODRIVER=dummy demo >"$work/out" 2>"$work/err" &
        ;;
    esac
    follow_demo $! "on the compositor ($1)" wait_for_drawing
}

# The compositor gone: the demo ends soon, status 1, with one line of its
# own on standard error (expect_display_loss_exit).
expect_compositor_loss_exit() {
    kill "$compositor_pid" 2>/dev/null || fail "cannot end Weston"
    wait "$compositor_pid" 2>/dev/null
    expect_display_loss_exit
}

native_only() {
    [ "$(sdl_flavour)" = compat ] || skip "the classic SDL 1.2 has no Wayland driver"
}

# The exact field on the compositor, Space pausing and resuming it, and
# Escape ending it with status 0.
case_native_pause_resume_escape() {
    native_only
    start_compositor
    start_demo_on native
    expect_pause_and_resume
    key Escape
    expect_exit 5 0
}

# SIGTERM, which SDL turns into a quit, is the user's: status 0.
case_native_sigterm() {
    native_only
    start_compositor
    start_demo_on native
    signal TERM
    expect_exit 5 0
}

# The compositor gone, which SDL also turns into a quit, is not.
case_native_compositor_killed() {
    native_only
    start_compositor
    start_demo_on native
    expect_compositor_loss_exit
}

# Through XWayland, on either library: it draws, Space pauses it (the
# SDL2-based one letterboxes the picture, so the frame is not checked to
# the pixel), and Escape ends it with status 0.
case_xwayland_pause_escape() {
    start_compositor
    start_demo_on xwayland
    key space
    expect_standing_still
    key Escape
    expect_exit 5 0
}

# Only WAYLAND_DISPLAY, no DISPLAY: the SDL2-based library draws on the
# compositor; the classic one, which has no Wayland driver, finds no
# display and says so.
case_wayland_display_alone() {
    start_compositor
    if [ "$(sdl_flavour)" = compat ]; then
        start_demo_on native
        key Escape
        expect_exit 5 0
    else
        local display=$DISPLAY
        unset DISPLAY
        WAYLAND_DISPLAY=$wayland_display XDG_RUNTIME_DIR=$runtime_dir run_expecting_failure 2
        export DISPLAY=$display
        expect_failure_line 'Unable to init SDL: No display found'
    fi
}

case_xwayland_compositor_killed() {
    start_compositor
    start_demo_on xwayland
    expect_compositor_loss_exit
}

run_case "$@"
