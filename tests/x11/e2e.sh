#!/usr/bin/env bash
# End-to-end checks of the real colour-bands on a virtual X server, one
# case a run (tests/lib/test-lib.sh):
#
#   e2e.sh --list | e2e.sh CASE
#
# Reads COLOUR_BANDS, FRAME_MATCH, WM_CLOSE and KEY_LOG (paths of the
# program and the three helpers), and for the packaged_program case PACKAGE_FOLDER, where
# scripts/package put the Debian package; SDL_LIBRARY_DIR, when set, is
# the folder of the SDL 1.2 library to run it on, SDL_FLAVOUR the one it
# must be (tests/lib/demo-lib.sh).
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../lib/demo-lib.sh"

# The library the run names, and no other.
before_case() { expect_named_library; }

case_pause_resume_escape() {
    start_xvfb 640x480
    start_demo
    shot moving_a
    sleep 0.3
    shot moving_b
    same moving_a moving_b && fail "the picture does not move"
    expect_pause_and_resume
    key Escape
    expect_clean_exit 5
}

case_shift_escape() {
    start_xvfb 640x480
    start_demo
    key shift+space
    expect_paused_on_a_frame
    key shift+Escape
    expect_clean_exit 5
}

case_hold_space() {
    start_xvfb 640x480
    start_demo_counting_keys
    hold_space 2
    expect_paused_on_a_frame
    key Escape
    expect_clean_exit 5
}

# The key logger is preloaded into the program alone: the tools the case
# runs while the program starts (xdotool, xwd) have no LD_PRELOAD, which
# their loader cannot follow and would complain of at each start.
case_key_logger_in_the_program_alone() {
    start_xvfb 640x480
    demo_appears=wait_noting_preload
    start_demo_counting_keys
    [ -s "$work/tools-preload" ] && fail "the case's tools were given LD_PRELOAD=$(cat "$work/tools-preload")"
    tr '\0' '\n' <"/proc/$demo_pid/environ" | grep -qx "LD_PRELOAD=${KEY_LOG##*/}" ||
        fail "the program was not given the key logger"
    pause_with_space
    key Escape
    expect_clean_exit 5
}
# wait_noting_preload PID: wait_for_demo_window, after noting in
# $work/tools-preload the LD_PRELOAD that a tool the case runs is given.
wait_noting_preload() {
    printenv LD_PRELOAD >"$work/tools-preload" 2>/dev/null
    wait_for_demo_window "$1"
}

case_window_close() {
    start_xvfb 640x480
    start_demo
    "$WM_CLOSE" || fail "no window takes the close request"
    expect_clean_exit 5
}

case_arguments_ignored() {
    start_xvfb 640x480
    start_demo --help -v 640x480 "two words" -- ''
    key space
    expect_paused_on_a_frame
    key Escape
    expect_clean_exit 5
}

case_init_failure() {
    SDL_VIDEODRIVER=no-such-driver run_expecting_failure
    [ "$exit_status" -eq 1 ] || fail "exit status $exit_status, expected 1"
    [ -s "$work/err" ] && fail "the demo printed on standard error"
    if [ "$(sdl_flavour)" = classic ]; then
        printf 'Unable to init SDL: No available video device\n' | cmp -s - "$work/out" ||
            fail "unexpected output"
    else
        grep -qxE 'Unable to init SDL: .+' "$work/out" && [ "$(wc -l <"$work/out")" -eq 1 ] ||
            fail "unexpected output"
    fi
}

case_mode_failure() {
    [ "$(sdl_flavour)" = compat ] &&
        skip "the SDL2-based library scales 640x480 onto a smaller screen instead of refusing it"
    start_xvfb 320x240
    run_expecting_failure
    [ "$exit_status" -eq 1 ] || fail "exit status $exit_status, expected 1"
    [ -s "$work/err" ] && fail "the demo printed on standard error"
    printf 'Unable to set 640x480 video: No video mode large enough for 640x480\n' |
        cmp -s - "$work/out" || fail "unexpected output"
}

# A flood of keys, Space among them, faster than a busy machine may let
# the program take them: the presses it took (the key logger) say whether
# it ends up paused.
case_key_flood() {
    start_xvfb 640x480
    start_demo_counting_keys
    seed=${E2E_SEED:-$$}
    RANDOM=$seed
    echo "seed $seed"
    keys=(space space space a b x z 1 7 Return Tab BackSpace Left Up F1 shift+space shift+a ctrl+space)
    sent=0
    for _ in $(seq 8); do
        batch=()
        for _ in $(seq 40); do
            k=${keys[RANDOM % ${#keys[@]}]}
            batch+=("$k")
            case $k in *space) sent=$((sent + 1)) ;; esac
        done
        key --delay 15 "${batch[@]}"
    done
    kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended during the flood"
    taken=$(settled_key_downs 32)
    echo "Space sent $sent times, taken $taken times"
    [ "$taken" -gt 0 ] && [ "$taken" -le "$sent" ] || fail "Space sent $sent times but taken $taken times"
    if [ $((taken % 2)) -eq 0 ]; then
        key space
        [ "$(settled_key_downs 32)" -eq $((taken + 1)) ] || fail "the last Space was not taken"
    fi
    expect_paused_on_a_frame
    key Escape
    expect_clean_exit 5
}

case_server_killed() {
    start_xvfb 640x480
    start_demo
    stop_virtual_display
    expect_display_loss_exit
}

# What a window manager's force-quit does: the server drops the client.
case_client_killed() {
    start_xvfb 640x480
    start_demo
    window=$(xdotool search --class colour-bands | head -n 1)
    xkill -id "$window" >/dev/null || fail "xkill failed"
    expect_display_loss_exit
    kill -0 "$virtual_display_pid" 2>/dev/null || fail "the X server went down too"
}

case_sigterm() {
    start_xvfb 640x480
    start_demo
    signal TERM
    expect_clean_exit 2
}

# Ctrl+C in the terminal it was started from.
case_sigint() {
    start_xvfb 640x480
    start_demo
    signal INT
    expect_clean_exit 2
}

# A terminal closed under it ends it as SIGTERM does.
case_sighup() {
    start_xvfb 640x480
    start_demo
    signal HUP
    expect_clean_exit 2
}

# Started under nohup, it stays when the terminal is closed.
case_sighup_under_nohup() {
    start_xvfb 640x480
    RUNNER="nohup" start_demo </dev/null
    signal HUP
    sleep 1
    kill -0 "$demo_pid" 2>/dev/null || fail "a hangup ended it under nohup"
    key space
    expect_paused_on_a_frame
    key Escape
    expect_clean_exit 5
}

# expect_readme_no_display_line WHY: the demo gave up as the README says
# where no display can be had, saying WHY, with nothing on standard error
# (Wayland's client library, asked for a compositor, would say there
# that it found none).
expect_readme_no_display_line() {
    expect_no_display_failure
    [ -s "$work/err" ] && fail "the demo printed on standard error"
    printf 'Unable to init SDL: No display found (%s)\n' "$1" | cmp -s - "$work/out" ||
        fail "not the README's line, saying: $1"
}

# A cron job or a service: no DISPLAY, no session at all.
case_no_display() {
    unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
    expect_readme_no_display_line "DISPLAY is not set, and no Wayland session is named"
}

case_display_without_server() {
    export DISPLAY; DISPLAY=$(unanswered_display)
    unset WAYLAND_DISPLAY XDG_RUNTIME_DIR
    expect_readme_no_display_line "no X server answers on DISPLAY $DISPLAY"
}

# An ssh login without X: standard output a terminal, where the classic
# library would otherwise draw the bands with characters. The terminal
# (script's) carries standard error too.
case_ssh_without_x() {
    needs script
    unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
    SSH_CONNECTION="192.0.2.1 50000 192.0.2.2 22" SDL_AUDIODRIVER=dummy timeout 20 \
        script -qefc "$(printf '%q ' env LD_LIBRARY_PATH="$library_path" "$COLOUR_BANDS")" /dev/null \
        </dev/null >"$work/terminal" 2>"$work/err"
    exit_status=$?
    tr -d '\r' <"$work/terminal" >"$work/out"
    [ "$exit_status" -eq 1 ] || fail "exit status $exit_status, expected 1"
    printf 'Unable to init SDL: No display found (DISPLAY is not set, and no Wayland session is named)\n' |
        cmp -s - "$work/out" || fail "not the README's line alone on the terminal"
    cat "$work/out"
}

# No XDG_RUNTIME_DIR, as under cron, ssh or a test bed, with no Wayland
# session named or one that cannot be found without it: the demo draws on
# X and says nothing, Wayland's client library not asked for a compositor.
quiet_without_runtime_dir_case() {
    start_xvfb 640x480
    unset XDG_RUNTIME_DIR WAYLAND_SOCKET
    if [ -n "$1" ]; then export WAYLAND_DISPLAY=$1; else unset WAYLAND_DISPLAY; fi
    start_demo
    key space
    expect_paused_on_a_frame
    key Escape
    expect_clean_exit 5
}
case_no_runtime_dir() { quiet_without_runtime_dir_case ""; }
case_no_runtime_dir_wayland_named() { quiet_without_runtime_dir_case wayland-0; }

# Asked for by name, the driver that shows nothing is the user's choice.
case_dummy_driver_by_name() {
    unset DISPLAY WAYLAND_DISPLAY
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy demo >"$work/out" 2>"$work/err" &
    demo_pid=$!
    sleep 1.5
    kill -0 "$demo_pid" 2>/dev/null || { wait "$demo_pid"; fail "the demo ended with status $? at start"; }
    signal TERM
    expect_clean_exit 2
}

# wait_for_start_moment MOMENT: returns once the demo, started as
# demo_pid, has got as far as MOMENT in its start-up: "made" (its first
# window is made, before SDL sets up how it draws into it: GL, where a
# library takes it), "made+N" (that, and then N more looks at the
# screen's windows, each a round trip of its own to the server while the
# demo goes on), "shown" (the window is mapped) or "drawn" (the screen
# changes). Fails if the demo ends first.
wait_for_start_moment() {
    local _ search=(--class colour-bands) looks=0
    case $1 in
    drawn)
        wait_for_demo_window "$demo_pid" || fail "the demo ended before it drew"
        return
        ;;
    shown) search=(--onlyvisible --class colour-bands) ;;
    made+*) looks=${1#made+} ;;
    esac
    for _ in $(seq 1000); do
        [ -n "$(xdotool search "${search[@]}" 2>/dev/null)" ] && break
        kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before its window was ${1%+*}"
        sleep 0.01
    done
    [ -n "$(xdotool search "${search[@]}" 2>/dev/null)" ] || fail "no window ${1%+*} after a thousand looks"
    for _ in $(seq "$looks"); do
        xdotool search --class colour-bands >/dev/null 2>&1
    done
}

# However far start-up has got, a server gone, ended or killed, ends the
# demo at once with status 1 and its line. From its window made to its
# window shown, the SDL2-based library sets up its drawing: on GL, Mesa
# read a reply that never came from a server just gone, and crashed.
case_server_killed_during_start() {
    local moment sig=KILL
    for moment in made made+1 made+2 made+3 made+4 made+6 made+8 made+10 made+12 made+14 made+16 \
        made+20 made+24 made+28 made+32 made+40 made+48 shown shown drawn drawn; do
        # Ended and killed in turn.
        [ "$sig" = KILL ] && sig=TERM || sig=KILL
        start_xvfb 640x480
        SDL_AUDIODRIVER=dummy demo >"$work/out" 2>"$work/err" &
        demo_pid=$!
        wait_for_start_moment "$moment"
        kill -s "$sig" "$virtual_display_pid"
        wait "$virtual_display_pid" 2>/dev/null
        virtual_display_pid=""
        echo "SIG$sig to the server at $moment:"
        expect_display_loss_exit
        printf 'colour-bands: lost the connection to the display\n' | cmp -s - "$work/err" ||
            fail "standard error is not the line alone"
        echo "  status 1, $(cat "$work/err")"
    done
}

# A request the server refuses that is not about its window (after a
# change of the screen's size, a request about the mode or the pointer
# can be): the demo draws on, Space and Escape as ever, nothing said.
case_refused_request_draws_on() {
    start_xvfb 640x480
    KEY_LOG_REFUSED_REQUEST=1 start_demo_counting_keys
    local _
    for _ in $(seq 50); do
        grep -q '^refused-request sent' "$work/keys" && break
        sleep 0.1
    done
    grep -q '^refused-request sent' "$work/keys" || fail "the key logger sent no refused request"
    sleep 0.5
    kill -0 "$demo_pid" 2>/dev/null || { wait "$demo_pid"; fail "the demo ended with status $? on a refused request"; }
    key space
    expect_paused_on_a_frame
    key Escape
    expect_clean_exit 5
}

# Another program holds the pointer and the keyboard as it starts (a
# screen locker, a second copy): SIGTERM, SIGINT and a hangup each end it
# at once with status 0. The classic library would wait inside SDL for
# the pointer for ever; the demo waits before asking SDL for the screen.
# The SDL2-based one starts without the input.
case_input_held_then_signals() {
    start_xvfb 640x480
    hold_input_elsewhere
    local sig
    for sig in TERM INT HUP; do
        if [ "$(sdl_flavour)" = classic ]; then
            SDL_AUDIODRIVER=dummy demo >"$work/out" 2>"$work/err" &
            demo_pid=$!
            sleep 1
            kill -0 "$demo_pid" 2>/dev/null || fail "the demo did not wait for the input"
        else
            start_demo
        fi
        signal "$sig"
        expect_exit 5 0
        echo "SIG$sig while another program holds the input: status 0"
    done
}

# Left alone while another program holds the input, the classic library
# gives up after a few seconds, saying why.
case_input_held_gives_up() {
    [ "$(sdl_flavour)" = compat ] && skip "the SDL2-based library starts without the input"
    start_xvfb 640x480
    hold_input_elsewhere
    run_expecting_failure 20
    expect_failure_line 'Unable to set 640x480 video: Another program holds the keyboard or the pointer'
}

# A window manager's or a tool's destroy of its window.
case_window_destroyed() {
    start_xvfb 640x480
    openbox >"$work/wm.log" 2>&1 &
    wm_pid=$!
    sleep 0.5
    start_demo
    window=$(xdotool search --class colour-bands | head -n 1)
    xdotool windowclose "$window" || fail "xdotool cannot destroy the window"
    expect_display_loss_exit
    grep -E '^colour-bands: its window is gone: the display refused .+ \(Bad(Window|Drawable) ' "$work/err" ||
        fail "the line does not say which request was refused, and why"
    kill "$wm_pid" 2>/dev/null
}

# 10 bits a channel: the field, each level in the top 8 bits, or a
# refusal to start; never a black screen.
case_thirty_bit_screen() {
    start_xvfb 640x480 30
    SDL_AUDIODRIVER=dummy demo >"$work/out" 2>"$work/err" &
    demo_pid=$!
    started_at=$SECONDS
    if wait_for_demo_window "$demo_pid"; then
        key space
        expect_paused_on_a_frame
        key Escape
        expect_exit 5 0
    else
        wait_for_exit "$demo_pid" 2 || fail "neither a window nor an end"
        demo_pid=""
        expect_failure_line 'Unable to set 640x480 video: '
    fi
}

# 8 bits a pixel: the classic library draws the field in the colours the
# screen has; the SDL2-based one has no renderer there and says so.
case_eight_bit_screen() {
    start_xvfb 640x480 8
    if [ "$(sdl_flavour)" = classic ]; then
        # The screenshot checker reads 24 and 32 bits: the files' pixels,
        # a byte each at their end, say whether the screen changed (xwd
        # leaves the padding of its colour map unset).
        same_8_bit() { cmp -s <(tail -c 307200 "$work/$1.xwd") <(tail -c 307200 "$work/$2.xwd"); }
        start_demo_counting_keys
        shot moving
        sleep 0.5
        shot moved
        same_8_bit moving moved && fail "the picture does not move"
        pause_with_space
        sleep 0.5
        shot paused_a
        sleep 0.7
        shot paused_b
        same_8_bit paused_a paused_b || fail "the picture moves while paused"
        key Escape
        expect_clean_exit 5
    else
        run_expecting_failure
        expect_failure_line 'Unable to set 640x480 video: The X screen has 8 bits a pixel, too few for the SDL2-based SDL 1.2$'
    fi
}

# An X server that stops answering (stopped here; a remote one gone
# quiet) holds the demo in its first connection: SIGTERM, SIGINT and a
# hangup each end it at once, status 0, nothing said. Each is sent once
# the demo has its socket, so that it reaches the program, not the loader.
case_signals_while_server_hangs() {
    start_xvfb 640x480
    kill -STOP "$virtual_display_pid"
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill -CONT "$virtual_display_pid" 2>/dev/null'
    local sig _
    for sig in TERM INT HUP; do
        SDL_AUDIODRIVER=dummy demo >"$work/out" 2>"$work/err" &
        demo_pid=$!
        for _ in $(seq 200); do
            find "/proc/$demo_pid/fd" -lname 'socket:*' 2>/dev/null | grep -q . && break
            kill -0 "$demo_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before SIG$sig: $(cat "$work/out" "$work/err")"
        find "/proc/$demo_pid/fd" -lname 'socket:*' | grep -q . || fail "the demo made no connection in 10 s"
        signal "$sig"
        expect_clean_exit 5
        echo "SIG$sig while the server hangs: status 0, nothing said"
    done
}

# A server that answers but refuses the demo (no cookie for it): a line
# that says so, with the server's reason once, on standard output alone.
case_refused_connection() {
    xauth -q -f "$work/cookies" add :0 . 0123456789abcdef0123456789abcdef 2>/dev/null ||
        fail "xauth cannot write a cookie"
    start_virtual_display 640x480 "$work" 24 -auth "$work/cookies" || fail "Xvfb did not start"
    XAUTHORITY=$work/no-cookies run_expecting_failure
    expect_failure_line "Unable to init SDL: The X server on DISPLAY $DISPLAY refused the connection: [A-Za-z]"
    [ -s "$work/err" ] && fail "the reason was said again on standard error: $(cat "$work/err")"
    return 0
}

# Before SDL starts, the demo asks the X server what it needs on one
# connection; each more is a round trip on a remote display, and on a
# refusing one a second reason.
case_one_connection_before_sdl() {
    start_xvfb 640x480
    start_demo_counting_keys
    grep -qx 'connections before SDL_Init 1' "$work/keys" ||
        fail "not one connection before SDL_Init: $(grep '^connections' "$work/keys")"
    key Escape
    expect_clean_exit 5
}

# Started from a launcher or a script that closed them, it runs as ever.
closed_streams_case() {
    start_xvfb 640x480
    start_demo_without "$1"
    key space
    expect_paused_on_a_frame
    key Escape
    expect_exit 5 0
}
case_stdout_closed() { closed_streams_case stdout; }
case_stdout_and_stderr_closed() { closed_streams_case stdout+stderr; }
case_all_streams_closed() { closed_streams_case all; }

# The program as the Debian package installs it, unpacked from it.
case_packaged_program() {
    deb=$(first_file "${PACKAGE_FOLDER:?}"/colour-bands_*.deb)
    [ -f "$deb" ] || fail "no package in $PACKAGE_FOLDER"
    dpkg-deb -x "$deb" "$work/package" || fail "cannot unpack $deb"
    COLOUR_BANDS=$work/package/usr/games/colour-bands
    [ -x "$COLOUR_BANDS" ] || fail "the package has no /usr/games/colour-bands"
    start_xvfb 640x480
    start_demo
    key space
    expect_paused_on_a_frame
    key Escape
    expect_clean_exit 5
}

# The README's run command on a machine without a display.
case_run_command_headless() {
    env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH="$library_path" \
        bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/run" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "the run command ended with status $status"
    grep -qx 'Ended it with Escape: exit status 0' "$work/out" || fail "no exit status reported"
    picture=$(sed -n 's/.* saved as \(.*\.png\)$/\1/p' "$work/out")
    [ -f "$picture" ] || fail "the run command named no picture"
    pngtopnm "$picture" >"$work/picture.ppm" || fail "$picture is not a PNG"
    "$FRAME_MATCH" find "$work/picture.ppm" 2000000 || fail "$picture is not a frame of the field"
}

run_case "$@"
