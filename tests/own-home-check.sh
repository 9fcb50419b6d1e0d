#!/usr/bin/env bash
# Every test in a home of its own (tests/lib/own-home), one case a run
# (tests/lib/test-lib.sh):
#
#   own-home-check.sh --list | own-home-check.sh CASE BUILD
#
# BUILD is the build folder whose tests a case runs, each as ctest would
# (its command, folder and environment, from ctest --show-only), but
# from the home a case makes, with the page SITE names (as scripts/web
# build printed it) and on the SDL2-based SDL 1.2, fetched into build/
# where it is not there yet (scripts/fetch-sdl12-compat).
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/test-lib.sh"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The folders and variables a command in its own home is given, and what
# it keeps from its caller: one a line, "NAME VALUE", printed from inside.
# shellcheck disable=SC2016 # expanded by the shell inside
report_environment='for name in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR TMPDIR \
        COLOUR_BANDS_CACHE DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS; do
    printf "%s %s\n" "$name" "${!name-unset}"
done
printf "PATH %s\n" "$PATH"
stat -c "mode %a" "$XDG_RUNTIME_DIR"
(sleep 1; mkdir -p "$HOME/.config/written-as-it-ended") &
exit 3'

# The launcher itself: each folder a new one of its own under the folder
# named, the runtime folder the user's alone, nothing of the caller's
# desktop, the caller's cache folder and the command's status kept, and
# nothing left once the command has ended, though what it started wrote
# into its home a moment after.
case_folders_of_its_own() {
    mkdir -p "$work/homes" "$work/user/tmp"
    local status
    OWN_HOMES_TMPDIR='' HOME=$work/user XDG_CONFIG_HOME=$work/user/config XDG_RUNTIME_DIR=$work/user/run TMPDIR=$work/user/tmp \
        COLOUR_BANDS_CACHE=$work/cache DISPLAY=:99 WAYLAND_DISPLAY=wayland-9 XAUTHORITY=$work/user/x \
        DBUS_SESSION_BUS_ADDRESS=unix:path=$work/user/bus PATH=/usr/bin:/bin \
        bash "$root/tests/lib/own-home" "$work/homes" bash -c "$report_environment" | cat >"$work/seen"
    status=${PIPESTATUS[0]}
    # Read through a pipe, which what the command left running holds open
    # until it has ended too.
    cat "$work/seen"
    [ "$status" -eq 3 ] || fail "the command's status 3 came back as $status"
    local name value
    for name in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR; do
        value=$(sed -n "s/^$name //p" "$work/seen")
        [[ $value == "$work/homes/"?* ]] || fail "$name is '$value', not a folder under $work/homes"
    done
    value=$(sed -n 's/^TMPDIR //p' "$work/seen")
    [[ $value == "$work/user/tmp/colour-bands."?* ]] ||
        fail "TMPDIR is '$value', not a new folder in the caller's TMPDIR"
    for name in DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS; do
        grep -qx "$name unset" "$work/seen" || fail "$name is the caller's: $(grep "^$name " "$work/seen")"
    done
    grep -qx "COLOUR_BANDS_CACHE $work/cache" "$work/seen" || fail "the caller's cache folder was not kept"
    grep -qx 'mode 700' "$work/seen" || fail "the runtime folder is not the user's alone"
    grep -q '^PATH .*:/usr/sbin' "$work/seen" || fail "/usr/sbin is not on PATH"
    # A home in a home: its TMPDIR beside the first, not in it.
    value=$(OWN_HOMES_TMPDIR='' TMPDIR=$work/user/tmp bash "$root/tests/lib/own-home" "$work/homes" \
        bash "$root/tests/lib/own-home" "$work/homes" printenv TMPDIR)
    [[ $value == "$work/user/tmp/colour-bands."+([!/]) ]] ||
        fail "a home in a home has its TMPDIR at '$value', not beside the first's in $work/user/tmp"
    local left
    left=$(find "$work/homes" "$work/user/tmp" -mindepth 1 -maxdepth 1)
    [ -z "$left" ] || fail "left behind: $left"
}

# test_part BUILD NAME PART: the command (the words), the folder or the
# environment (VARIABLE=VALUE each) of the build's test NAME, as ctest
# runs it, each ending in a NUL.
test_part() {
    ctest --test-dir "$1" --show-only=json-v1 -R "^${2//./[.]}\$" | python3 -c '
import json, sys
test, part = json.load(sys.stdin)["tests"][0], sys.argv[1]
properties = {p["name"]: p["value"] for p in test["properties"]}
words = {"command": test["command"], "folder": [properties.get("WORKING_DIRECTORY", ".")],
         "environment": properties.get("ENVIRONMENT", [])}[part]
sys.stdout.write("".join(word + "\0" for word in words))' "$3"
}

# run_test BUILD NAME [VARIABLE=VALUE...]: the build's test NAME, run as
# ctest runs it, with the variables given besides; its output in
# $work/NAME.log; fails the case unless it passed.
run_test() {
    local -a command environment
    local folder status=0
    mapfile -d '' -t command < <(test_part "$1" "$2" command)
    mapfile -d '' -t environment < <(test_part "$1" "$2" environment)
    folder=$(test_part "$1" "$2" folder | tr -d '\0')
    [ ${#command[@]} -gt 0 ] || fail "the build has no test $2"
    (cd "$folder" && env "${environment[@]}" "${@:3}" "${command[@]}") >"$work/$2.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { tail -n 20 "$work/$2.log"; fail "$2 did not pass (status $status) from that home"; }
    echo "$2 passed"
}

# listing FOLDER: every file, folder and link under FOLDER, its type,
# mode, target and, for a file, its contents' SHA-256.
listing() {
    (cd "$1" && find . -printf '%y %m %p %l\n' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2)
}

# make_users_home HOME: a desktop user's home, whose settings would make
# the close key cases fail where a test read them: Xfce's window manager
# closes a window with Super+Q and not Alt+F4, and GNOME's closes with
# Super+Q, in that home's dconf (written there by GSettings, through
# dconf's service on a session bus of that user's, which stays: a test
# must use a bus of its own). Exports what a session of that user's has.
make_users_home() {
    local shortcuts=$1/.config/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$shortcuts" "$work/user-run"
    chmod 700 "$work/user-run"
    cat >"$shortcuts/xfce4-keyboard-shortcuts.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>

<channel name="xfce4-keyboard-shortcuts" version="1.0">
  <property name="xfwm4" type="empty">
    <property name="custom" type="empty">
      <property name="&lt;Super&gt;q" type="string" value="close_window_key"/>
      <property name="override" type="bool" value="true"/>
    </property>
  </property>
</channel>
EOF
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME
    export HOME=$1 XDG_RUNTIME_DIR=$work/user-run
    DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$work/user-bus.pid") ||
        fail "no D-Bus session bus for the user"
    export DBUS_SESSION_BUS_ADDRESS
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'kill "$(cat "$work/user-bus.pid")" 2>/dev/null'
    gsettings set org.gnome.desktop.wm.keybindings close "['<Super>q']" || fail "GSettings cannot set GNOME's close key"
    [ "$(gsettings get org.gnome.desktop.wm.keybindings close)" = "['<Super>q']" ] &&
        [ -s "$HOME/.config/dconf/user" ] || fail "GNOME's close key is not in the home's dconf"
}

# The desktops' close key cases and the page's first case in Chromium
# and Firefox, run from a user's home whose settings would make them fail
# were they read, on a session bus of that user's: they pass, and the
# home is as it was, byte for byte. On the SDL2-based SDL 1.2, which
# lets the window manager have Alt+F4 on X too.
case_users_settings_neither_read_nor_changed() {
    needs dbus-daemon gsettings xfwm4 mutter python3
    local build=${1:?usage: own-home-check.sh users_settings_neither_read_nor_changed BUILD} library
    [ -f "${SITE:-}/index.html" ] || fail "SITE names no built page (scripts/web build prints its folder)"
    library=$("$root/scripts/fetch-sdl12-compat" "$root/build/sdl12-compat") || fail "no SDL2-based SDL 1.2 to run on"
    make_users_home "$work/user"
    listing "$work/user" >"$work/before"
    local name
    for name in desktop.xfwm4.alt_f4 desktop.mutter.alt_f4 desktop.mutter-wayland.native_alt_f4; do
        run_test "$build" "$name" SDL_FLAVOUR=compat SDL_LIBRARY_DIR="$library"
    done
    for name in web.chromium.starts_and_draws web.firefox.starts_and_draws; do
        run_test "$build" "$name" SITE="$SITE" SHARED_BROWSER= FIREFOX_PROFILE=
    done
    listing "$work/user" >"$work/after"
    diff "$work/before" "$work/after" || fail "the user's home changed"
}

run_case "$@"
