#!/usr/bin/env bash
# The Windows build configures with no more on PATH than /usr/local/bin
# and /usr/bin, as many a user's PATH is: SDL.dll is found where SDL's
# build put it, not through PATH.
#
#   windows-path-check.sh SOURCE PRESET
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/test-lib.sh"
source=${1:?usage: windows-path-check.sh SOURCE PRESET}
preset=${2:?usage: windows-path-check.sh SOURCE PRESET}
begin_test
(cd "$source" && env PATH=/usr/local/bin:/usr/bin cmake --preset "$preset" -B "$work/build") >"$work/log" 2>&1 ||
    { tail -n 20 "$work/log"; fail "cmake --preset $preset fails with PATH=/usr/local/bin:/usr/bin"; }
found=$(sed -n 's/^COLOUR_BANDS_SDL_DLL:FILEPATH=//p' "$work/build/CMakeCache.txt")
[ "$found" = "$source/build/windows/sdl/sdl/bin/SDL.dll" ] || fail "SDL.dll found as $found"
echo "PASS: configured with PATH=/usr/local/bin:/usr/bin; SDL.dll found as $found"
