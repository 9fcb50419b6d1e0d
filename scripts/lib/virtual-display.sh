# shellcheck shell=bash
# Shell functions for running colour-bands on a virtual X server (Xvfb).
# Source this file; it defines functions only.
#
# A script that uses them calls begin_virtual_session first: that makes a
# scratch folder, $work, and ends the demo (whose PID the script keeps in
# demo_pid while it runs), runs the command in at_session_end if the script
# set one, and ends the server when the script exits.

begin_virtual_session() {
    work=$(mktemp -d)
    demo_pid=""
    trap end_virtual_session EXIT
}

end_virtual_session() {
    [ -n "${demo_pid:-}" ] && kill -9 "$demo_pid" 2>/dev/null
    # A script's own clean-up, such as ending Wine's server, goes first.
    [ -n "${at_session_end:-}" ] && $at_session_end
    stop_virtual_display
    rm -rf "$work"
}

# start_virtual_display SIZE FOLDER [DEPTH [OPTION...]]: starts Xvfb with
# one screen of SIZE (for example 640x480) at DEPTH bits (24 unless given)
# and Xvfb's OPTIONs on a free display number, keeps its log in FOLDER,
# exports DISPLAY and sets virtual_display_pid. Returns 1 if the server
# does not come up.
start_virtual_display() {
    local size=$1 folder=$2 depth=${3:-24}
    # -noreset: without it the server resets when its last client leaves
    # and turns away the next one for a moment.
    rm -f "$folder/display"
    Xvfb -displayfd 3 -screen 0 "${size}x${depth}" -noreset -nolisten tcp "${@:4}" \
        3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    virtual_display_pid=$!
    local _
    for _ in $(seq 100); do
        [ -s "$folder/display" ] && break
        sleep 0.1
    done
    [ -s "$folder/display" ] || return 1
    DISPLAY=":$(head -n 1 "$folder/display")" || return 1
    export DISPLAY
}

stop_virtual_display() {
    if [ -n "${virtual_display_pid:-}" ]; then
        kill "$virtual_display_pid" 2>/dev/null
        wait "$virtual_display_pid" 2>/dev/null
        virtual_display_pid=""
    fi
    return 0
}

# screen_shot FILE: what the screen shows, as xwd takes it, into FILE. A
# script whose server keeps no picture in its root window (XWayland's)
# defines its own.
screen_shot() { xwd -root -silent -out "$1"; }

# wait_for_demo_window PID: waits up to ten seconds for the window of the
# demo running as PID, then for it to draw (wait_for_drawing). Returns 1
# if the demo ends first, no window appears or nothing is drawn.
wait_for_demo_window() {
    local pid=$1 _
    # Seen once is enough: a library may make its window again as it
    # takes the screen.
    for _ in $(seq 100); do
        [ -n "$(xdotool search --class colour-bands 2>/dev/null)" ] && { wait_for_drawing "$pid"; return; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# wait_for_drawing PID: waits up to ten seconds, while PID runs, for the
# screen to change from one screenshot to the next, as the moving picture
# does (a window comes up black, and on a busy machine the SDL2-based
# library's first frame can take a second or more), then half a second
# more for the frames after, and for a compositor to hand a new window
# the keyboard. Returns 1 if nothing is drawn.
wait_for_drawing() {
    local pid=$1 _ shots status=1
    shots=$(mktemp -d)
    screen_shot "$shots/first"
    for _ in $(seq 50); do
        sleep 0.2
        kill -0 "$pid" 2>/dev/null || break
        screen_shot "$shots/now"
        if ! cmp -s "$shots/first" "$shots/now"; then
            sleep 0.5
            status=0
            break
        fi
    done
    rm -rf "$shots"
    return "$status"
}

# wait_for_exit PID SECONDS: waits for the demo to end, at most SECONDS,
# and sets exit_status. Returns 1 if it still runs then.
wait_for_exit() {
    local pid=$1 tenths=$(($2 * 10)) _
    for _ in $(seq "$tenths"); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && return 1
    # shellcheck disable=SC2034 # read by the scripts that source this
    wait "$pid" && exit_status=0 || exit_status=$?
    return 0
}

# save_screen_as_png FILE: writes what the virtual screen shows as PNG.
save_screen_as_png() {
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$1" 2>/dev/null
}
