# shellcheck shell=bash
# GNOME's mutter as this machine's release runs it, for the real-program
# scripts (tests/x11/desktop.sh, tests/x11/gnome-wayland.sh): chosen by
# what the installed mutter offers, the window manager of an X server
# where it can still replace one, or else a Wayland compositor as GNOME's
# Wayland session runs it, headless, on a 640 x 480 virtual monitor, with
# XWayland, on a D-Bus session bus and in a runtime folder of its own.
# There, keys go through mutter's remote-desktop service
# (tests/x11/mutter_keys.c, MUTTER_KEYS), reaching mutter's key bindings
# and focus as a keyboard's do, and screenshots are of the window that
# fills XWayland's screen (tests/x11/screen_window.c, SCREEN_WINDOW):
# XWayland's root window holds no picture. A script that looks at what a
# native client draws has mutter cast its monitor instead
# (start_screencast): mutter shows the picture it composes to a
# screencast alone, through PipeWire. Source this file; it brings
# tests/lib/demo-lib.sh and defines functions only.
#
# GNOME_SESSION, x11 or wayland, asks for one of the two where this mutter
# offers both.
. "$(dirname "${BASH_SOURCE[0]}")/demo-lib.sh"

# mutter_offers OPTION...: the installed mutter lists every OPTION in its
# --help.
mutter_offers() {
    local help option
    help=$(mutter --help 2>&1)
    for option; do
        grep -qE -- "(^|[[:space:]])$option([[:space:]=]|\$)" <<<"$help" || return 1
    done
}

# gnome_session: x11 where this mutter can replace an X server's window
# manager, wayland where it can only be a compositor, headless; nothing
# where it can be neither. GNOME_SESSION, where set, says which.
gnome_session() {
    if [ -n "${GNOME_SESSION:-}" ]; then
        echo "$GNOME_SESSION"
    elif mutter_offers --replace --x11; then
        echo x11
    elif mutter_offers --wayland --headless --virtual-monitor; then
        echo wayland
    fi
}

# close_with_alt_f4: Alt+F4, the window manager's close, until the demo
# ends, ten seconds at most: mutter takes its key bindings a moment after
# it takes over the display, pressed again each second.
close_with_alt_f4() {
    local _
    for _ in $(seq 10); do
        key alt+F4
        sleep 1
        kill -0 "$demo_pid" 2>/dev/null || return 0
    done
}

# start_session_bus: a D-Bus session bus, as every desktop session has.
start_session_bus() {
    DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$work/bus.pid") ||
        fail "no D-Bus session bus"
    export DBUS_SESSION_BUS_ADDRESS
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill "$(cat "$work/bus.pid")" 2>/dev/null'
}

# start_gnome_wayland: mutter as GNOME's Wayland session runs it, with
# XWayland, the keys sent through it; exports DISPLAY (XWayland's),
# XAUTHORITY and XDG_RUNTIME_DIR, and sets wayland_display, the name of
# its socket there, and wm_pid. WAYLAND_DISPLAY is left unset: a script
# gives it to what it starts natively. A mutter that dies as it starts is
# started again once; a second death skips the case, saying so.
start_gnome_wayland() {
    needs mutter Xwayland dbus-daemon xwd
    mutter_offers --wayland --headless --virtual-monitor ||
        skip "this mutter cannot be a headless Wayland compositor"
    [ -n "${MUTTER_KEYS:-}" ] || skip "no key sender for mutter: GIO's development files were missing at the build"
    start_session_bus
    XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
    # The X sockets' folder, which every X server makes as it starts, and
    # a machine makes at boot: a mutter may start XWayland only where it
    # is there already.
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix 2>/dev/null
    wayland_display=colour-bands-test
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null'
    local attempt
    for attempt in 1 2; do
        launch_gnome_wayland && break
        [ "$attempt" -eq 2 ] && skip "mutter died twice as it started"
        echo "mutter died as it started (attempt $attempt): $(tail -n 3 "$work/wm.log")"
    done
    use_gnome_keys
    use_xwayland_screen
    start_gnome_keys
}

# launch_gnome_wayland: one start of it. mutter starts its one command
# once its sockets are there, with DISPLAY and XAUTHORITY set for
# XWayland: that command writes them down, then stays as long as mutter,
# which would end with it. Returns 0 once mutter manages XWayland's
# windows; 1 if it died; fails the case if it runs on without doing so
# for 15 s.
launch_gnome_wayland() {
    rm -f "$work/session" "$XDG_RUNTIME_DIR/$wayland_display" "$XDG_RUNTIME_DIR/$wayland_display.lock"
    # shellcheck disable=SC2016 # expanded by the command mutter starts
    mutter --headless --virtual-monitor 640x480 --wayland --wayland-display="$wayland_display" -- \
        sh -c 'printf "%s %s\n" "$DISPLAY" "$XAUTHORITY" >"$0.partial" && mv "$0.partial" "$0" &&
            exec tail -f /dev/null --pid="$PPID"' "$work/session" >"$work/wm.log" 2>&1 &
    wm_pid=$!
    local _
    for _ in $(seq 150); do
        if [ -s "$work/session" ]; then
            read -r DISPLAY XAUTHORITY <"$work/session"
            export DISPLAY XAUTHORITY
            # XWayland may start only as its first client comes.
            wmctrl -m >/dev/null 2>&1 && return 0
        fi
        kill -0 "$wm_pid" 2>/dev/null || { wait "$wm_pid" 2>/dev/null; return 1; }
        sleep 0.1
    done
    fail "mutter did not come up with XWayland within 15 s: $(tail -n 5 "$work/wm.log")"
}

# start_gnome_keys: the key sender, on mutter's remote-desktop service for
# the rest of the case. A new virtual keyboard's first key is lost in
# XWayland as the keymap comes (the first press alone, or the press and
# the release, as mutter goes): a Shift pressed and let go first, before
# anything is started.
start_gnome_keys() {
    coproc gnome_keys { exec "$MUTTER_KEYS" 2>&1; }
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill "$gnome_keys_PID" 2>/dev/null'
    local reply=""
    read -r -t 10 reply <&"${gnome_keys[0]}"
    [ "$reply" = ready ] || fail "no remote-desktop session on mutter: ${reply:-no answer}"
    key_down Shift_L
    key_up Shift_L
    sleep 0.5
}

# gnome_key_line LINE: "down KEY" or "up KEY" to mutter, which has taken
# it once this returns.
gnome_key_line() {
    local reply=""
    echo "$1" >&"${gnome_keys[1]}"
    read -r -t 10 reply <&"${gnome_keys[0]}"
    [ "$reply" = ok ] || fail "mutter did not take the key ($1): ${reply:-no answer}"
}

# keysym_of NAME: the X keysym that xdotool's NAME stands for: a modifier's
# left key for its short name, the name itself otherwise.
keysym_of() {
    case $1 in
    alt) echo Alt_L ;;
    ctrl) echo Control_L ;;
    shift) echo Shift_L ;;
    super) echo Super_L ;;
    *) echo "$1" ;;
    esac
}

# gnome_key KEY..., gnome_key_down KEY, gnome_key_up KEY: demo-lib.sh's
# key, key_down and key_up, through mutter; each KEY of gnome_key is a
# chord such as alt+F4, its keys pressed in turn and let go the other way
# round.
gnome_key() {
    local chord i
    local -a keys
    for chord; do
        IFS=+ read -r -a keys <<<"$chord"
        for ((i = 0; i < ${#keys[@]}; i++)); do gnome_key_down "${keys[i]}"; done
        for ((i = ${#keys[@]} - 1; i >= 0; i--)); do gnome_key_up "${keys[i]}"; done
    done
}
gnome_key_down() { gnome_key_line "down $(keysym_of "$1")"; }
gnome_key_up() { gnome_key_line "up $(keysym_of "$1")"; }

# use_gnome_keys: the keys of demo-lib.sh go through mutter from now on.
# shellcheck disable=SC2317,SC2329 # called by demo-lib.sh's functions, once defined
use_gnome_keys() {
    key() { gnome_key "$@"; }
    key_down() { gnome_key_down "$1"; }
    key_up() { gnome_key_up "$1"; }
}

# xwayland_screen_shot FILE: the window that fills XWayland's screen, as
# xwd takes it, into FILE; where none does, an empty FILE, and 1.
xwayland_screen_shot() {
    local window
    window=$("${SCREEN_WINDOW:?}") || { : >"$1"; return 1; }
    xwd -id "$window" -silent -out "$1"
}

# use_xwayland_screen: screenshots are xwayland_screen_shot's from now on.
# shellcheck disable=SC2317,SC2329 # called by demo-lib.sh's functions, once defined
use_xwayland_screen() {
    screen_shot() { xwayland_screen_shot "$1"; }
}

# start_pipewire: PipeWire and its session manager, WirePlumber, as a
# desktop session runs them, on the session's bus and in its runtime
# folder: where mutter sends its screencasts. Skips the case where they
# or GStreamer's PipeWire source are not here.
start_pipewire() {
    needs pipewire wireplumber gst-launch-1.0 gst-inspect-1.0
    gst-inspect-1.0 pipewiresrc >/dev/null 2>&1 || skip "no PipeWire source for GStreamer here"
    pipewire >"$work/pipewire.log" 2>&1 &
    pipewire_pid=$!
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill "$pipewire_pid" 2>/dev/null; wait "$pipewire_pid" 2>/dev/null'
    local _
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
        kill -0 "$pipewire_pid" 2>/dev/null || fail "PipeWire did not start: $(tail -n 5 "$work/pipewire.log")"
        sleep 0.1
    done
    [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || fail "PipeWire made no socket within 10 s"
    wireplumber >"$work/wireplumber.log" 2>&1 &
    # shellcheck disable=SC2034 # read by the clean-up, a line of shell
    wireplumber_pid=$!
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill "$wireplumber_pid" 2>/dev/null; wait "$wireplumber_pid" 2>/dev/null'
}

# start_screencast: mutter casts its monitor (tests/x11/mutter_screencast.c,
# MUTTER_SCREENCAST) for the rest of the case, and screenshots are its
# frames from now on (cast_shot), which also show the demo drawing.
# shellcheck disable=SC2317,SC2329 # called by demo-lib.sh's functions, once defined
start_screencast() {
    [ -n "${MUTTER_SCREENCAST:-}" ] || skip "no screencast client for mutter: GIO's development files were missing at the build"
    start_pipewire
    mkfifo "$work/cast.in"
    "$MUTTER_SCREENCAST" <"$work/cast.in" >"$work/cast.out" 2>"$work/cast.err" &
    cast_pid=$!
    # Its input held open: it casts until that ends.
    # shellcheck disable=SC2034 # read by the clean-up, a line of shell
    exec {cast_input}>"$work/cast.in"
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'exec {cast_input}>&-; kill "$cast_pid" 2>/dev/null; wait "$cast_pid" 2>/dev/null'
    local _
    cast_node=""
    for _ in $(seq 150); do
        cast_node=$(sed -n 's/^node \([0-9]*\)$/\1/p' "$work/cast.out")
        [ -n "$cast_node" ] && break
        kill -0 "$cast_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$cast_node" ] || fail "mutter cast nothing: $(cat "$work/cast.err")"
    screen_shot() { cast_shot "$1"; }
    demo_appears=wait_for_drawing
}

# cast_shot FILE: the cast's next frame, as binary PPM, into FILE; where
# none comes within ten seconds, an empty FILE, and 1.
cast_shot() {
    if timeout 10 gst-launch-1.0 -q pipewiresrc path="$cast_node" num-buffers=1 ! videoconvert ! \
        video/x-raw,format=RGB,width=640,height=480 ! filesink location="$1.rgb" >"$work/gst.log" 2>&1 &&
        [ "$(stat -c %s "$1.rgb")" -eq $((640 * 480 * 3)) ]; then
        { printf 'P6\n640 480\n255\n'; cat "$1.rgb"; } >"$1"
        rm -f "$1.rgb"
        return 0
    fi
    rm -f "$1.rgb"
    : >"$1"
    return 1
}
