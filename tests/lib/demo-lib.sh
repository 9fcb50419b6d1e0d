# shellcheck shell=bash
# What the real-program scripts share (tests/x11/, tests/wayland/,
# tests/windows/): the real colour-bands on a virtual X server, real key
# presses through xdotool,
# screenshots through xwd checked against the field. Source this file;
# it brings tests/lib/test-lib.sh, defines functions only, and ends the
# demo, the X server and what a script names in at_session_end when the
# case ends.
#
# Reads COLOUR_BANDS and FRAME_MATCH (paths of the program and the
# screenshot checker), KEY_LOG, the preloaded key logger
# (tests/x11/key_log.c), for the cases that count key presses, and
# HOLD_INPUT, the input holder (tests/x11/hold_input.c). SDL_LIBRARY_DIR,
# when set, is put in front of the program's library path so that another
# SDL 1.2 library is the one run; SDL_FLAVOUR, when set, names the one
# the run tests (expect_named_library).

. "$(dirname "${BASH_SOURCE[0]}")/test-lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/virtual-display.sh"

demo_pid=""
when_finished end_virtual_session
# A rectangle of the screen, X Y W H, that exact-frame checks leave out:
# where a compositor draws its pointer over the picture.
left_out=()

# What the case saw, after its FAIL line.
on_failure() {
    local f
    for f in out err; do
        [ -s "$work/$f" ] && { echo "--- program's std$f:"; cat "$work/$f"; }
    done
}

# The library folder under test, in front of any the caller set.
library_path=${SDL_LIBRARY_DIR:-}
if [ -n "${LD_LIBRARY_PATH:-}" ]; then
    library_path=${library_path:+$library_path:}$LD_LIBRARY_PATH
fi

# Runs the demo on the SDL 1.2 library under test, in place of the shell
# that calls this: started with &, demo_pid is then the program's own PID,
# so that signals and the clean-up reach the program itself. It starts as
# from a terminal: a script's job in the background would otherwise
# ignore SIGINT and SIGQUIT from the start. The library that preload
# names, where set, is preloaded into the program alone.
demo() {
    LD_LIBRARY_PATH=$library_path exec env --default-signal=INT,QUIT ${preload:+LD_PRELOAD="$preload"} \
        ${RUNNER:+"$RUNNER"} "${COLOUR_BANDS:?}" "$@"
}

# Which SDL 1.2 the demo runs on: "classic" or "compat".
sdl_flavour() {
    case $(LD_LIBRARY_PATH=$library_path "$(dirname "${BASH_SOURCE[0]}")/../../scripts/sdl-flavour" "$COLOUR_BANDS") in
    sdl12-compat*) echo compat ;;
    *) echo classic ;;
    esac
}

# expect_named_library: the case fails unless the demo runs on the SDL
# 1.2 that SDL_FLAVOUR names (classic or compat), where it names one,
# and SDL_LIBRARY_DIR, where set, holds a library: a run that names one
# library must test no other.
expect_named_library() {
    [ -z "${SDL_LIBRARY_DIR:-}" ] || [ -f "$SDL_LIBRARY_DIR/libSDL-1.2.so.0" ] ||
        fail "SDL_LIBRARY_DIR ($SDL_LIBRARY_DIR) holds no libSDL-1.2.so.0"
    [ -z "${SDL_FLAVOUR:-}" ] || [ "$(sdl_flavour)" = "$SDL_FLAVOUR" ] ||
        fail "the demo runs on the $(sdl_flavour) SDL 1.2, not the $SDL_FLAVOUR one named:" \
            "$(LD_LIBRARY_PATH=$library_path ldd "$COLOUR_BANDS" | grep libSDL-1.2)"
}

start_xvfb() {
    start_virtual_display "$1" "$work" "${2:-24}" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# start_xorg [CONFIG]: Xorg with the dummy driver on a free display, set
# up by CONFIG (xorg-dummy.conf, its modes up to 1024 x 768, unless
# another file of this folder is named), its log in $work; the case fails
# if it does not come up within ten seconds. The server itself is
# started, as xpra starts it, not its console wrapper (Xorg.wrap, where
# xserver-xorg-legacy is installed), which starts it for root or the
# console's user only: so it runs for anyone, its settings, log and
# modules all named here.
xorg_server=/usr/lib/xorg/Xorg
start_xorg() {
    mkdir -p "$work/no-config"
    "$xorg_server" -displayfd 3 -config "$(dirname "${BASH_SOURCE[0]}")/../x11/${1:-xorg-dummy.conf}" \
        -configdir "$work/no-config" -logfile "$work/xorg.log" -modulepath /usr/lib/xorg/modules \
        -noreset -nolisten tcp -novtswitch -sharevts 3>"$work/display" >"$work/xorg.out" 2>&1 &
    # shellcheck disable=SC2034 # read by the clean-up, a line of shell
    xorg_pid=$!
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill "$xorg_pid" 2>/dev/null; wait "$xorg_pid" 2>/dev/null'
    local _
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xorg did not start: $(tail -n 5 "$work/xorg.out")"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}

# start_openbox: openbox on the display, as a light desktop runs it; the
# case fails if it does not take over within five seconds.
start_openbox() {
    needs openbox
    openbox >"$work/wm.log" 2>&1 &
    # shellcheck disable=SC2034 # read by the clean-up, a line of shell
    wm_pid=$!
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null'
    local _
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "openbox did not take over the display"
}

# needs_xorg: skips the case where Xorg with the dummy driver cannot run.
needs_xorg() {
    [ -x "$xorg_server" ] || skip "no Xorg here ($xorg_server)"
    [ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] || skip "no dummy video driver here"
}

# expect_mode SIZE WHEN: the screen's mode is SIZE, or the case fails
# saying WHEN it was not.
expect_mode() {
    local mode
    mode=$(xvidtune -show 2>/dev/null | sed -n 's/^"\([0-9]*x[0-9]*\)".*/\1/p')
    [ "$mode" = "$1" ] || fail "the screen is at ${mode:-no mode} $2, not $1"
}

# Starts the demo in the background with the given arguments, its output
# kept in $work/out and $work/err, and waits for its window, or as the
# function demo_appears names, where a script sets it, waits.
start_demo() {
    SDL_AUDIODRIVER=dummy demo "$@" >"$work/out" 2>"$work/err" &
    follow_demo $! "" "${demo_appears:-}"
}

# start_demo_counting_keys: starts the demo as start_demo does, with the
# key logger preloaded into it, so that key_downs counts what it takes.
# The logger is named to the loader by its file name, found on the
# program's library path: LD_PRELOAD takes a space for the end of a path.
# Only the program has it: the tools the case runs meanwhile (xdotool,
# xwd) have no such path, and their loader would say at every start that
# it cannot preload it.
start_demo_counting_keys() {
    : >"$work/keys"
    KEY_LOG_FILE=$work/keys preload=${KEY_LOG##*/} \
        library_path=${library_path:+$library_path:}$(dirname "${KEY_LOG:?}") start_demo
}

# key_downs SYM: how many key presses of SDL key symbol SYM (32 is Space)
# the demo has taken from SDL so far.
key_downs() { grep -c "^down $1\$" "$work/keys"; }

# settled_key_downs SYM: key_downs SYM once the demo has taken every press
# still on its way, the count the same for half a second (ten seconds at
# most). A program that falls behind may lose presses from SDL's queue,
# which holds 128 events: what it took, not what was sent, says its state.
settled_key_downs() {
    local count last=-1 _
    for _ in $(seq 20); do
        count=$(key_downs "$1")
        [ "$count" -eq "$last" ] && break
        last=$count
        sleep 0.5
    done
    echo "$count"
}

# expect_held_keys_as_one_press: the key logger read from the demo's own
# X connection that the server sends it a held key as one press (XKB's
# detectable autorepeat), which no count of presses can show for sure:
# without it, a hold is taken twice only now and then.
expect_held_keys_as_one_press() {
    local _
    for _ in $(seq 50); do
        grep -q '^detectable-autorepeat ' "$work/keys" && break
        sleep 0.1
    done
    grep -qx 'detectable-autorepeat 1' "$work/keys" ||
        fail "the server sends the demo held keys as repeated presses ($(grep '^detectable' "$work/keys"))"
}

# pause_with_space: pauses the running demo with Space, as the key logger
# sees it take the presses: after a window manager has given the focus
# back, a press may go nowhere, and on a busy machine come late. Space is
# pressed again each second until one is taken; should two have been
# taken, a third makes it paused.
pause_with_space() {
    local before taken _
    before=$(key_downs 32)
    for _ in $(seq 10); do
        key space
        sleep 1
        [ "$(key_downs 32)" -gt "$before" ] && break
    done
    taken=$(($(settled_key_downs 32) - before))
    [ "$taken" -gt 0 ] || fail "no Space reached the demo"
    if [ $((taken % 2)) -eq 0 ]; then
        key space
        [ "$(settled_key_downs 32)" -eq $((before + taken + 1)) ] || fail "the last Space was not taken"
    fi
}

# hold_space SECONDS: holds Space down SECONDS long, the X server repeating
# it 30 times a second after a quarter of a second, as desktops set it,
# and checks that the demo took it as one press.
hold_space() {
    local before
    expect_held_keys_as_one_press
    xset r on r rate 250 30 || fail "xset cannot set the key repeat"
    before=$(key_downs 32)
    key_down space
    sleep "$1"
    key_up space
    sleep 0.3
    [ "$(key_downs 32)" -eq $((before + 1)) ] ||
        fail "Space held $1 s came as $(($(key_downs 32) - before)) presses"
}

# start_demo_without STREAMS: starts the demo as start_demo does, but with
# the standard streams STREAMS names closed: stdout, stdout+stderr or all.
start_demo_without() {
    case $1 in
    stdout) SDL_AUDIODRIVER=dummy demo >&- 2>"$work/err" & ;;
    stdout+stderr) SDL_AUDIODRIVER=dummy demo >&- 2>&- & ;;
    all) SDL_AUDIODRIVER=dummy demo <&- >&- 2>&- & ;;
    esac
    follow_demo $! "with $1 closed"
}

# follow_demo PID [HOW [WAIT]]: the demo just started as PID is the one the
# case follows from now on; WAIT PID (wait_for_demo_window unless given)
# sees it appear, or the case fails.
follow_demo() {
    demo_pid=$1
    started_at=$SECONDS
    "${3:-wait_for_demo_window}" "$demo_pid" || fail "the demo did not appear${2:+ $2}"
}

# expect_exit SECONDS STATUS: the demo ends within SECONDS with STATUS and
# nothing on standard output.
expect_exit() {
    wait_for_exit "$demo_pid" "$1" || fail "the demo still runs after $1 s"
    demo_pid=""
    [ "$exit_status" -eq "$2" ] || fail "exit status $exit_status, expected $2"
    [ -s "$work/out" ] && fail "the demo printed on standard output"
    return 0
}

# expect_clean_exit SECONDS: status 0, and nothing on standard error either.
expect_clean_exit() {
    expect_exit "$1" 0
    [ -s "$work/err" ] && fail "the demo printed on standard error"
    return 0
}

# run_expecting_failure [SECONDS]: runs the demo, which is expected to
# give up at start within SECONDS (20 unless given), and leaves its status
# in exit_status.
run_expecting_failure() {
    SDL_AUDIODRIVER=dummy demo >"$work/out" 2>"$work/err" &
    demo_pid=$!
    wait_for_exit "$demo_pid" "${1:-20}" || fail "the demo runs instead of failing"
    demo_pid=""
}

# expect_failure_line PREFIX: status 1 and, on standard output, exactly
# one line, that begins with PREFIX.
expect_failure_line() {
    [ "$exit_status" -eq 1 ] || fail "exit status $exit_status, expected 1"
    [ "$(wc -l <"$work/out")" -eq 1 ] && grep -q "^$1" "$work/out" ||
        fail "standard output is not one line starting with '$1'"
    cat "$work/out"
}

# expect_no_display_failure: the demo, started where it cannot be seen,
# gives up within two seconds with status 1 and one line saying so.
expect_no_display_failure() {
    run_expecting_failure 2
    expect_failure_line 'Unable to init SDL: No display found'
}

# A display name that no server answers to.
unanswered_display() {
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    echo ":$n"
}

# Checks that the demo ends soon after losing its display, with status 1,
# nothing on standard output, and on standard error one line of its own
# and none of Xlib's fatal-error reports. Soon is ten seconds: it ends as
# soon as it next asks the server anything, which is at once but for the
# SDL2-based library drawing through Mesa's software renderer, which now
# and then spends two or three seconds in a frame first.
expect_display_loss_exit() {
    expect_exit 10 1
    [ "$(grep -c '^colour-bands:' "$work/err")" -eq 1 ] || fail "not one line of its own on standard error"
    grep -qE '^(X Error|XIO: )' "$work/err" && fail "Xlib reported the error itself"
    return 0
}

# hold_input_elsewhere: another program holds the pointer and the keyboard
# from now on, until the case ends.
hold_input_elsewhere() {
    "${HOLD_INPUT:?}" >"$work/held" &
    holder_pid=$!
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill "$holder_pid" 2>/dev/null'
    local _
    for _ in $(seq 50); do
        [ -s "$work/held" ] && return 0
        kill -0 "$holder_pid" 2>/dev/null || fail "the input holder could not hold the input"
        sleep 0.1
    done
    fail "the input holder did not say it holds the input"
}

# Sends a signal to the running demo.
signal() { kill -s "$1" "$demo_pid" || fail "cannot send $1"; }

# key KEY..., key_down KEY, key_up KEY: presses, holds and lets go of
# keys, as xdotool names them, on the display; a script whose keys go
# another way defines its own.
key() { xdotool key --clearmodifiers "$@"; }
key_down() { xdotool keydown "$1"; }
key_up() { xdotool keyup "$1"; }

# shot NAME: the whole screen, as xwd takes it (screen_shot), in
# $work/NAME.xwd. xwd reads each window of another visual on its own, and
# fails on one the library replaces meanwhile: three tries.
shot() {
    local _
    for _ in 1 2 3; do
        screen_shot "$work/$1.xwd" && return 0
        sleep 0.5
    done
    fail "xwd failed"
}

# Succeeds when two screenshots show the same pixels; a screenshot that
# cannot be read fails the test rather than count as a difference.
same() {
    "${FRAME_MATCH:?}" same "$work/$1.xwd" "$work/$2.xwd" >/dev/null
    local status=$?
    [ "$status" -le 1 ] || fail "cannot compare screenshots $1 and $2"
    return "$status"
}

# The step counter cannot have gone further than this many frames a
# second allow since the demo started.
expect_exact_frame() {
    local max_t=$(( (SECONDS - started_at + 2) * 50000 ))
    if ! "${FRAME_MATCH:?}" find "$work/$1.xwd" "$max_t" "${left_out[@]}"; then
        # Kept for a look: the scratch folder goes with the test.
        cp "$work/$1.xwd" "$PWD/failed-$case_name-$1.xwd" 2>/dev/null
        fail "screenshot $1 is not a frame of the field (kept as $PWD/failed-$case_name-$1.xwd)"
    fi
}

# Checks that Space pauses the demo on an exact frame and a second Space
# resumes the motion.
expect_pause_and_resume() {
    key space
    expect_paused_on_a_frame
    key space
    sleep 0.5
    shot resumed
    same paused_b resumed && fail "a second Space did not resume the motion"
    return 0
}

# Checks that the demo, just paused, stands still: two screenshots, 0.7 s
# apart, paused_a and paused_b, the same.
expect_standing_still() {
    sleep 0.5
    shot paused_a
    sleep 0.7
    shot paused_b
    same paused_a paused_b || fail "the picture moves while paused"
}

# Checks that the demo, just paused, stands still on an exact frame.
expect_paused_on_a_frame() {
    expect_standing_still
    expect_exact_frame paused_a
}
