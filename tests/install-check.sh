#!/usr/bin/env bash
# Installs a build under a scratch prefix and checks that each file is in
# its place there.
#
#   install-check.sh BUILD PREFIX      (PREFIX is emptied first)
set -u
build=${1:?usage: install-check.sh BUILD PREFIX}
prefix=${2:?usage: install-check.sh BUILD PREFIX}
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install failed"; exit 1; }
status=0
for file in bin/colour-bands share/man/man6/colour-bands.6.gz share/applications/colour-bands.desktop \
    share/icons/hicolor/64x64/apps/colour-bands.png share/icons/hicolor/256x256/apps/colour-bands.png \
    share/metainfo/invalid.colour_bands.ColourBands.metainfo.xml share/doc/colour-bands/copyright; do
    [ -e "$prefix/$file" ] || { echo "FAIL: no $file"; status=1; }
done
[ -x "$prefix/bin/colour-bands" ] || { echo "FAIL: bin/colour-bands is not executable"; status=1; }
[ "$status" -eq 0 ] && echo "PASS: every file in place"
exit "$status"
