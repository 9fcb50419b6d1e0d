# shellcheck shell=bash
# What the shell test scripts under tests/ share. Source this file; it
# defines functions only.
#
# A script with a table of cases writes each case as a function named
# case_NAME, once, and ends with
#
#     run_case "$@"
#
# Then "SCRIPT --list" prints the names of its cases, one a line, in the
# order they are written (tests/CMakeLists.txt makes a test of each at
# configure time), and "SCRIPT NAME [ARGUMENT...]" runs case NAME with
# those arguments.
#
# A case passes by coming to its end: "PASS: NAME", exit 0. It fails with
# fail WHY: "FAIL: WHY", exit 1. It is skipped with skip WHY, or needs
# TOOL... for what it cannot run without: "SKIP: WHY", exit 77, the
# SKIP_RETURN_CODE of every such test, and scripts/test lists each skip
# with its WHY. A script that defines before_case has it run before each
# case, with the case's arguments, to make what every case reads; one that
# defines on_failure has it run after the FAIL line, to show what the case
# saw.
#
# begin_test gives a script $work, a temporary folder of its own that is
# removed when the script ends (run_case calls it); when_finished COMMAND
# runs COMMAND, a line of shell, at that end, before the folder goes, the
# last one given first.

finish_commands=()

when_finished() { finish_commands+=("$1"); }

end_test() {
    local i
    for ((i = ${#finish_commands[@]} - 1; i >= 0; i--)); do eval "${finish_commands[i]}"; done
    [ -n "${work:-}" ] && rm -rf "$work"
    return 0
}

begin_test() {
    sbin_on_path
    work=$(mktemp -d)
    trap end_test EXIT
}

fail() {
    echo "FAIL: $*"
    declare -F on_failure >/dev/null && on_failure
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit 77
}

# sbin_on_path: the system's tools in /usr/local/sbin, /usr/sbin and
# /sbin (piuparts, debootstrap) are on PATH, where a user's lacks them.
sbin_on_path() {
    local dir
    for dir in /usr/local/sbin /usr/sbin /sbin; do
        [[ ":$PATH:" == *":$dir:"* ]] || PATH=$PATH:$dir
    done
}

# needs TOOL...: skips, naming the first TOOL that is not on PATH, found
# in /usr/sbin and /sbin too (begin_test).
needs() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null 2>&1 || skip "no $tool here"
    done
}

# in_posix_locale: the case runs in the POSIX locale from now on, as a
# login without /etc/default/locale does, whatever the caller's.
in_posix_locale() {
    local name
    for name in LANG LANGUAGE $(compgen -e LC_); do unset "$name"; done
}

# in_utf8_locale: the case runs in C.UTF-8 from now on, for what it does
# with names outside ASCII, whatever the caller's locale.
in_utf8_locale() {
    in_posix_locale
    export LC_ALL=C.UTF-8
}

# first_file PATH...: the first of the paths a pattern gave that is there,
# or nothing, where the pattern matched no file.
first_file() { [ -e "$1" ] && printf '%s\n' "$1"; }

# The names of the script's cases, in the order they are written.
list_cases() {
    local name
    shopt -s extdebug
    for name in $(compgen -A function case_); do declare -F "$name"; done |
        sort -k 2,2n | sed 's/^case_\([^ ]*\) .*/\1/'
    shopt -u extdebug
}

run_case() {
    if [ "${1:-}" = --list ]; then
        list_cases
        exit 0
    fi
    case_name=${1:?usage: ${0##*/} --list | ${0##*/} CASE [ARGUMENT...]}
    shift
    declare -F "case_$case_name" >/dev/null || { echo "unknown case $case_name"; exit 2; }
    begin_test
    if declare -F before_case >/dev/null; then before_case "$@"; fi
    "case_$case_name" "$@"
    echo "PASS: $case_name"
    exit 0
}
