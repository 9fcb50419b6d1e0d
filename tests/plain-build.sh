#!/usr/bin/env bash
# A plain build where only a compiler, CMake and SDL 1.2 are found (the
# plain preset): GoogleTest, Google Benchmark and the Xlib headers are
# hidden from CMake. Configure must say in one line each what it skips,
# and the program must build, without the X11 display-loss handler.
#
#   plain-build.sh SOURCE FOLDER     (FOLDER: the preset's build folder)
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/test-lib.sh"
source=${1:?usage: plain-build.sh SOURCE FOLDER}
folder=${2:?usage: plain-build.sh SOURCE FOLDER}
log=$folder/plain-build.log
on_failure() { [ -f "$log" ] && cat "$log"; }

rm -rf "$folder"
mkdir -p "$folder"
cd "$source" && cmake --preset plain >"$log" 2>&1 || fail "configure failed"
for skipped in 'Skipping the tests: GTest not found' 'Skipping the frame benchmark: benchmark not found' \
    'Xlib headers not found'; do
    [ "$(grep -c "$skipped" "$log")" -eq 1 ] || fail "configure does not say once: $skipped"
done
cmake --build --preset plain >>"$log" 2>&1 || fail "build failed"
[ -x "$folder/colour-bands" ] || fail "no program built"
nm "$folder/colour-bands" | grep -q XSetIOErrorHandler && fail "the program uses Xlib although it was hidden"
[ -e "$folder/tests" ] && fail "tests were configured without GoogleTest"
echo "PASS: plain build"
