#!/usr/bin/env bash
# End-to-end checks of the real colour-bands on a virtual X server:
# real key presses through xdotool, screenshots through xwd.
#
#   e2e.sh CASE
#
# Reads COLOUR_BANDS, FRAME_MATCH and WM_CLOSE (paths of the program and
# the two helpers), and for the packaged_program case PACKAGE_FOLDER, where
# scripts/package put the Debian package. SDL_LIBRARY_DIR, when set, is put in front of the
# program's library path so that another SDL 1.2 library is the one run.
# Exit 0 is a pass, 1 a failure, 77 a skip.
set -u

case_name=${1:?usage: e2e.sh CASE}
: "${COLOUR_BANDS:?}" "${FRAME_MATCH:?}" "${WM_CLOSE:?}"

. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/virtual-display.sh"

begin_virtual_session

fail() {
    echo "FAIL: $*"
    for f in out err; do
        [ -s "$work/$f" ] && { echo "--- program's std$f:"; cat "$work/$f"; }
    done
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit 77
}

# The library folder under test, in front of any the caller set.
library_path=${SDL_LIBRARY_DIR:-}
if [ -n "${LD_LIBRARY_PATH:-}" ]; then
    library_path=${library_path:+$library_path:}$LD_LIBRARY_PATH
fi

# Runs the demo on the SDL 1.2 library under test, in place of the shell
# that calls this: started with &, demo_pid is then the program's own PID,
# so that signals and the clean-up reach the program itself.
demo() {
    LD_LIBRARY_PATH=$library_path exec ${RUNNER:+"$RUNNER"} "$COLOUR_BANDS" "$@"
}

# use_windows_program [FOLDER]: the Windows program, unpacked into FOLDER
# (of $work) from the zip that scripts/package windows made in
# WINDOWS_PACKAGE_FOLDER, run under Wine (WINE, the loader, with
# the prefix and settings the test's environment gives) with SDL's GDI
# driver; Wine's server is ended with the session.
use_windows_program() {
    local zip folder=$work/${1:-zip}
    zip=$(ls "${WINDOWS_PACKAGE_FOLDER:?}"/colour-bands-*-windows-x86_64.zip 2>/dev/null | head -n 1)
    [ -f "$zip" ] || fail "no Windows zip in $WINDOWS_PACKAGE_FOLDER"
    unzip -q "$zip" -d "$folder" || fail "cannot unpack $zip"
    COLOUR_BANDS=$(ls "$folder"/*/colour-bands.exe)
    [ -f "$COLOUR_BANDS" ] || fail "no colour-bands.exe in the zip"
    RUNNER=${WINE:?}
    export SDL_VIDEODRIVER=windib
    at_session_end="${WINE%/*}/wineserver -k"
}

# Which SDL 1.2 the demo runs on: "classic" or "compat".
sdl_flavour() {
    case $(LD_LIBRARY_PATH=$library_path "$(dirname "${BASH_SOURCE[0]}")/../../scripts/sdl-flavour" "$COLOUR_BANDS") in
    sdl12-compat*) echo compat ;;
    *) echo classic ;;
    esac
}

start_xvfb() {
    start_virtual_display "$1" "$work" "${2:-24}" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# Starts the demo in the background with the given arguments.
start_demo() {
    SDL_AUDIODRIVER=dummy demo "$@" >"$work/out" 2>"$work/err" &
    demo_pid=$!
    started_at=$SECONDS
    wait_for_demo_window "$demo_pid" || fail "no window appeared"
}

# start_demo_without STREAMS: starts the demo as start_demo does, but with
# the standard streams STREAMS names closed: stdout, stdout+stderr or all.
start_demo_without() {
    case $1 in
    stdout) SDL_AUDIODRIVER=dummy demo >&- 2>"$work/err" & ;;
    stdout+stderr) SDL_AUDIODRIVER=dummy demo >&- 2>&- & ;;
    all) SDL_AUDIODRIVER=dummy demo <&- >&- 2>&- & ;;
    esac
    demo_pid=$!
    started_at=$SECONDS
    wait_for_demo_window "$demo_pid" || fail "no window appeared with $1 closed"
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

# Checks that the demo ends within two seconds of losing its display, with
# status 1, nothing on standard output, and on standard error one line of
# its own and none of Xlib's fatal-error reports.
expect_display_loss_exit() {
    expect_exit 2 1
    [ "$(grep -c '^colour-bands:' "$work/err")" -eq 1 ] || fail "not one line of its own on standard error"
    grep -qE '^(X Error|XIO: )' "$work/err" && fail "Xlib reported the error itself"
    return 0
}

# Sends a signal to the running demo.
signal() { kill -s "$1" "$demo_pid" || fail "cannot send $1"; }

key() { xdotool key --clearmodifiers "$@"; }

shot() { xwd -root -silent -out "$work/$1.xwd" || fail "xwd failed"; }

# Succeeds when two screenshots show the same pixels; a screenshot that
# cannot be read fails the test rather than count as a difference.
same() {
    "$FRAME_MATCH" same "$work/$1.xwd" "$work/$2.xwd" >/dev/null
    local status=$?
    [ "$status" -le 1 ] || fail "cannot compare screenshots $1 and $2"
    return "$status"
}

# The step counter cannot have gone further than this many frames a
# second allow since the demo started.
expect_exact_frame() {
    local max_t=$(( (SECONDS - started_at + 2) * 50000 ))
    if ! "$FRAME_MATCH" find "$work/$1.xwd" "$max_t"; then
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

# Checks that the demo, just paused, stands still on an exact frame.
expect_paused_on_a_frame() {
    sleep 0.5
    shot paused_a
    sleep 0.7
    shot paused_b
    same paused_a paused_b || fail "the picture moves while paused"
    expect_exact_frame paused_a
}

case $case_name in
pause_resume_escape)
    start_xvfb 640x480
    start_demo
    shot moving_a
    sleep 0.3
    shot moving_b
    same moving_a moving_b && fail "the picture does not move"
    expect_pause_and_resume
    key Escape
    expect_clean_exit 5
    ;;
shift_escape)
    start_xvfb 640x480
    start_demo
    key shift+space
    expect_paused_on_a_frame
    key shift+Escape
    expect_clean_exit 5
    ;;
hold_space)
    start_xvfb 640x480
    start_demo
    xdotool keydown space
    sleep 1.2
    xdotool keyup space
    expect_paused_on_a_frame
    key Escape
    expect_clean_exit 5
    ;;
window_close)
    start_xvfb 640x480
    start_demo
    "$WM_CLOSE" || fail "no window takes the close request"
    expect_clean_exit 5
    ;;
arguments_ignored)
    start_xvfb 640x480
    start_demo --help -v 640x480 "two words" -- ''
    key space
    expect_paused_on_a_frame
    key Escape
    expect_clean_exit 5
    ;;
init_failure)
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
    ;;
mode_failure)
    [ "$(sdl_flavour)" = compat ] &&
        skip "the SDL2-based library scales 640x480 onto a smaller screen instead of refusing it"
    start_xvfb 320x240
    run_expecting_failure
    [ "$exit_status" -eq 1 ] || fail "exit status $exit_status, expected 1"
    [ -s "$work/err" ] && fail "the demo printed on standard error"
    printf 'Unable to set 640x480 video: No video mode large enough for 640x480\n' |
        cmp -s - "$work/out" || fail "unexpected output"
    ;;
key_flood)
    start_xvfb 640x480
    start_demo
    seed=${E2E_SEED:-$$}
    RANDOM=$seed
    echo "seed $seed"
    keys=(space space space a b x z 1 7 Return Tab BackSpace Left Up F1 shift+space shift+a ctrl+space)
    toggles=0
    for _ in $(seq 8); do
        batch=()
        for _ in $(seq 40); do
            k=${keys[RANDOM % ${#keys[@]}]}
            batch+=("$k")
            case $k in *space) toggles=$((toggles + 1)) ;; esac
        done
        key --delay 15 "${batch[@]}"
    done
    kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended during the flood"
    if [ $((toggles % 2)) -eq 0 ]; then key space; fi
    expect_paused_on_a_frame
    key Escape
    expect_clean_exit 5
    ;;
server_killed)
    start_xvfb 640x480
    start_demo
    stop_virtual_display
    expect_display_loss_exit
    ;;
client_killed)
    # What a window manager's force-quit does: the server drops the client.
    start_xvfb 640x480
    start_demo
    window=$(xdotool search --class colour-bands | head -n 1)
    xkill -id "$window" >/dev/null || fail "xkill failed"
    expect_display_loss_exit
    kill -0 "$virtual_display_pid" 2>/dev/null || fail "the X server went down too"
    ;;
sigterm)
    start_xvfb 640x480
    start_demo
    signal TERM
    expect_clean_exit 2
    ;;
sighup)
    # A terminal closed under it: SDL leaves SIGHUP alone, so the demo
    # ends as the signal's default does.
    start_xvfb 640x480
    start_demo
    signal HUP
    expect_exit 2 $((128 + 1))
    ;;
no_display)
    # A plain ssh login or a cron job: no DISPLAY at all.
    unset DISPLAY WAYLAND_DISPLAY
    expect_no_display_failure
    ;;
display_without_server)
    DISPLAY=$(unanswered_display)
    unset WAYLAND_DISPLAY
    expect_no_display_failure
    ;;
dummy_driver_by_name)
    # Asked for by name, the driver that shows nothing is the user's choice.
    unset DISPLAY WAYLAND_DISPLAY
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy demo >"$work/out" 2>"$work/err" &
    demo_pid=$!
    sleep 1.5
    kill -0 "$demo_pid" 2>/dev/null || { wait "$demo_pid"; fail "the demo ended with status $? at start"; }
    signal TERM
    expect_clean_exit 2
    ;;
server_killed_during_start)
    # However far start-up has got, a server gone ends the demo at once.
    for delay in 0 0.05 0.1 0.15 0.2 0.3 0.4 0.6; do
        start_xvfb 640x480
        SDL_AUDIODRIVER=dummy demo >"$work/out" 2>"$work/err" &
        demo_pid=$!
        sleep "$delay"
        stop_virtual_display
        wait_for_exit "$demo_pid" 2 || fail "still runs 2 s after losing its display ${delay} s into start-up"
        demo_pid=""
        echo "killed after $delay s: status $exit_status $(cat "$work/out" "$work/err" | tr '\n' ' ')"
        [ "$exit_status" -ne 0 ] || fail "status 0 after losing its display ${delay} s into start-up"
        [ "$(grep -c '^colour-bands:' "$work/err")" -le 1 ] || fail "more than one line of its own on standard error"
    done
    ;;
window_destroyed)
    # A window manager's or a tool's destroy of its window.
    start_xvfb 640x480
    openbox >"$work/wm.log" 2>&1 &
    wm_pid=$!
    sleep 0.5
    start_demo
    window=$(xdotool search --class colour-bands | head -n 1)
    xdotool windowclose "$window" || fail "xdotool cannot destroy the window"
    expect_display_loss_exit
    kill "$wm_pid" 2>/dev/null
    ;;
thirty_bit_screen)
    # 10 bits a channel: the field, each level in the top 8 bits, or a
    # refusal to start; never a black screen.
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
    ;;
stdout_closed | stdout_and_stderr_closed | all_streams_closed)
    # Started from a launcher or a script that closed them: it runs as ever.
    streams=${case_name%_closed}
    streams=${streams//_and_/+}
    streams=${streams/all_streams/all}
    start_xvfb 640x480
    start_demo_without "$streams"
    key space
    expect_paused_on_a_frame
    key Escape
    expect_exit 5 0
    ;;
windows_pause_resume_escape)
    use_windows_program
    start_xvfb 640x480
    start_demo
    expect_pause_and_resume
    key Escape
    expect_exit 10 0
    ;;
windows_window_close)
    use_windows_program
    start_xvfb 640x480
    start_demo
    "$WM_CLOSE" || fail "no window takes the close request"
    expect_exit 10 0
    ;;
windows_alt_f4)
    # The system's close key, with no window manager, as on Windows.
    use_windows_program
    start_xvfb 640x480
    start_demo
    key alt+F4
    expect_exit 10 0
    ;;
windows_init_failure)
    # No console: the message is shown in a window of its own, which waits
    # for the user, and is in stdout.txt beside the program.
    use_windows_program
    start_xvfb 640x480
    expect_failure_window
    ;;
windows_non_ascii_folder)
    # A folder named outside any one ANSI code page, with spaces: the
    # program runs from it, and a failed start's stdout.txt is written there.
    use_windows_program "Démo Демо Ωμέγα"
    start_xvfb 640x480
    expect_failure_window
    start_demo
    key space
    expect_paused_on_a_frame
    key Escape
    expect_exit 10 0
    ;;
packaged_program)
    # The program as the Debian package installs it, unpacked from it.
    deb=$(ls "${PACKAGE_FOLDER:?}"/colour-bands_*.deb 2>/dev/null | head -n 1)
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
    ;;
run_command_headless)
    # The README's run command on a machine without a display.
    env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH="$library_path" \
        bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/run" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "the run command ended with status $status"
    grep -qx 'Ended it with Escape: exit status 0' "$work/out" || fail "no exit status reported"
    picture=$(sed -n 's/.* saved as \(.*\.png\)$/\1/p' "$work/out")
    [ -f "$picture" ] || fail "the run command named no picture"
    pngtopnm "$picture" >"$work/picture.ppm" || fail "$picture is not a PNG"
    "$FRAME_MATCH" find "$work/picture.ppm" 2000000 || fail "$picture is not a frame of the field"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS: $case_name"
