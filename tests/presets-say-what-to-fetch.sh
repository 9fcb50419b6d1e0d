#!/usr/bin/env bash
# In a fresh copy of the source tree, with nothing fetched yet, each
# preset whose SDL 1.2 a script fetches must stop at configure and name
# that script.
#
#   presets-say-what-to-fetch.sh SOURCE
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/test-lib.sh"
source=${1:?usage: presets-say-what-to-fetch.sh SOURCE}
begin_test
git -C "$source" ls-files -z --cached --others --exclude-standard |
    (cd "$source" && tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$work" ||
    fail "cannot copy the source tree"

while read -r preset script; do
    output=$(cd "$work" && cmake --preset "$preset" 2>&1) && fail "cmake --preset $preset configured without its SDL"
    # CMake wraps the message; its words are what count.
    words=$(tr -s ' \n' '  ' <<<"$output")
    grep -qF "not there yet: run $script" <<<"$words" || { echo "$output"; fail "$preset does not say to run $script"; }
    grep -q 'compiler identification' <<<"$output" && fail "$preset looked for compilers before it stopped"
    echo "$preset: run $script"
done <<'EOF_PRESETS'
compat scripts/fetch-sdl12-compat build/sdl12-compat
arm64 scripts/fetch-target-sdl arm64 build/arm64/target
s390x scripts/fetch-target-sdl s390x build/s390x/target
windows scripts/fetch-windows-sdl build/windows/sdl
windows-zip scripts/fetch-windows-sdl build/windows/sdl
EOF_PRESETS
echo "PASS: every preset that needs a fetched SDL says which script to run"
