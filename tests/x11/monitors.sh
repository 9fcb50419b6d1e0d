#!/usr/bin/env bash
# The real colour-bands on the screens people have beyond one plain
# monitor: two monitors side by side (an Xvfb screen with two RandR
# monitors, an Xorg with two outputs of the dummy driver) and an Xorg
# whose mode list has no 640 x 480, with and without a window manager,
# one case a run (tests/lib/test-lib.sh):
#
#   monitors.sh --list | monitors.sh CASE
#
# The picture must be whole on one monitor: on the classic library the
# exact frame centred on the primary one, on the SDL2-based one its
# scaled picture on the monitor it picks, alone. Reads what e2e.sh reads
# (tests/lib/demo-lib.sh).
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../lib/demo-lib.sh"

before_case() {
    expect_named_library
    needs xrandr pamcut pamsumm pnmdepth xwdtopnm
}

# screen_as_ppm NAME: the whole screen, as 8-bit binary PPM, in
# $work/NAME.ppm.
screen_as_ppm() {
    shot "$1"
    xwdtopnm <"$work/$1.xwd" 2>/dev/null | pnmdepth 255 >"$work/$1.ppm" || fail "cannot take the screen"
}

# brightest NAME X Y W H: the largest level in that rectangle of NAME.
brightest() {
    pamcut -left "$2" -top "$3" -width "$4" -height "$5" "$work/$1.ppm" | pamsumm -max -brief
}

# expect_box_fills X Y W H: the picture, scaled to fill the monitor at
# X,Y of W x H and kept 4:3, is all there: lit just inside each edge of
# its box, black bars (where there are any) just outside. A window
# showing a piece of a picture scaled for a larger one is lit only in
# its own 640 x 480.
expect_box_fills() {
    local w=$(($3 * 480 < $4 * 640 ? $3 : $4 * 640 / 480)) h=$(($3 * 480 < $4 * 640 ? $3 * 480 / 640 : $4))
    local x=$(($1 + ($3 - w) / 2)) y=$(($2 + ($4 - h) / 2))
    for edge in "$((x + 2)) $y 1 $h" "$((x + w - 3)) $y 1 $h" "$x $((y + 2)) $w 1" "$x $((y + h - 3)) $w 1"; do
        # shellcheck disable=SC2086 # the edge's four numbers
        [ "$(brightest screen $edge)" -gt 0 ] || fail "the picture does not fill its box on the monitor: $edge is black"
    done
    if [ "$x" -gt $(($1 + 3)) ]; then
        [ "$(brightest screen "$1" "$2" $((x - 3 - $1)) "$4")" -eq 0 ] || fail "the bar left of the picture is lit"
    fi
    if [ "$y" -gt $(($2 + 3)) ]; then
        [ "$(brightest screen "$1" "$2" "$3" $((y - 3 - $2)))" -eq 0 ] || fail "the bar above the picture is lit"
    fi
}

# expect_whole_on MONITOR_X MONITOR_Y MONITOR_W MONITOR_H [OTHER_X OTHER_Y
# OTHER_W OTHER_H]: paused, the picture is on the first monitor and not a
# pixel of it on the other, where there is one; on the classic library,
# the exact frame centred on the first, on the SDL2-based one the whole
# picture scaled to fill it. The SDL2-based library picks its monitor
# itself under a window manager: there, the picture is wholly on either.
# Then Escape ends it with 0.
expect_whole_on() {
    key space
    sleep 1.2
    screen_as_ppm screen
    if [ $# -eq 8 ] && [ "$(sdl_flavour)" = compat ] && [ -n "${wm_pid:-}" ] &&
        [ "$(brightest screen "${@:1:4}")" -eq 0 ]; then
        set -- "${@:5:4}" "${@:1:4}"
    fi
    if [ $# -eq 8 ]; then
        [ "$(brightest screen "${@:5:4}")" -eq 0 ] || fail "part of the picture is on the other monitor"
    fi
    [ "$(brightest screen "${@:1:4}")" -gt 0 ] || fail "the monitor it should be on is black"
    if [ "$(sdl_flavour)" = classic ]; then
        pamcut -left $(($1 + ($3 - 640) / 2)) -top $(($2 + ($4 - 480) / 2)) -width 640 -height 480 \
            "$work/screen.ppm" >"$work/centre.ppm"
        "${FRAME_MATCH:?}" find "$work/centre.ppm" $(((SECONDS - started_at + 2) * 50000)) ||
            fail "the middle of the monitor is not an exact frame"
    else
        expect_box_fills "${@:1:4}"
    fi
    key Escape
    expect_exit 5 0
}

# On Xvfb, two RandR monitors on one 2048 x 768 screen, the left one
# primary. The SDL2-based library takes the server's outputs for its
# displays, and Xvfb's one output spans both monitors: classic only.
two_xvfb_monitors() {
    [ "$(sdl_flavour)" = compat ] &&
        skip "the SDL2-based library counts outputs, and Xvfb's one output spans both monitors"
    start_xvfb 2048x768
    xrandr --setmonitor '*left' 1024/271x768/203+0+0 screen >/dev/null &&
        xrandr --setmonitor right 1024/271x768/203+1024+0 none >/dev/null || fail "xrandr cannot set the monitors"
}

case_xvfb_two_monitors() {
    two_xvfb_monitors
    start_demo
    expect_whole_on 0 0 1024 768 1024 0 1024 768
}

case_xvfb_two_monitors_window_manager() {
    two_xvfb_monitors
    start_openbox
    start_demo
    expect_whole_on 0 0 1024 768 1024 0 1024 768
}

# On Xorg, the dummy driver's first output at 1024 x 768 on the left and
# its second, the primary one, at 800 x 600 on its right.
two_xorg_outputs() {
    needs_xorg
    start_xorg
    xrandr --addmode DUMMY1 800x600 &&
        xrandr --output DUMMY1 --mode 800x600 --pos 1024x0 --primary || fail "xrandr cannot add the second output"
}

case_xorg_two_outputs() {
    two_xorg_outputs
    start_demo
    expect_whole_on 1024 0 800 600 0 0 1024 768
}

case_xorg_two_outputs_window_manager() {
    two_xorg_outputs
    start_openbox
    start_demo
    expect_whole_on 1024 0 800 600 0 0 1024 768
}

# No window manager on a screen larger than 640 x 480 (a kiosk started
# with xinit on Xvfb): the classic library centres the exact frame, the
# SDL2-based one scales the whole picture to fill the screen.
case_xvfb_larger_screen() {
    start_xvfb 1280x1024
    start_demo
    expect_whole_on 0 0 1280 1024
}

# On Xorg with one output that has a 640 x 480 mode, and no window
# manager (a kiosk started with xinit): the classic library, switched to
# it, would have its own window over the picture, a black screen; the
# picture centred instead, the mode left alone.
case_xorg_one_output() {
    needs_xorg
    needs xvidtune
    start_xorg
    start_demo
    expect_mode 1024x768 "while it runs"
    expect_whole_on 0 0 1024 768
    expect_mode 1024x768 "after it ended"
}

# On Xorg at 1920 x 1080 with no 640 x 480 mode: the picture centred, the
# mode as it was during the run and after.
no_640_mode() {
    needs_xorg
    needs xvidtune
    start_xorg xorg-dummy-no-640.conf
    expect_mode 1920x1080 "before it starts"
}

case_xorg_without_640x480() {
    no_640_mode
    start_demo
    expect_mode 1920x1080 "while it runs"
    expect_whole_on 0 0 1920 1080
    expect_mode 1920x1080 "after it ended"
}

case_xorg_without_640x480_window_manager() {
    no_640_mode
    start_openbox
    start_demo
    expect_whole_on 0 0 1920 1080
    expect_mode 1920x1080 "after it ended"
}

run_case "$@"
