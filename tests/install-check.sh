#!/usr/bin/env bash
# Installs a build under a scratch prefix and checks that each file is in
# its place there, the program in BINDIR (the build's
# COLOUR_BANDS_INSTALL_BINDIR), the copyright file and changelog where
# DOCS (its COLOUR_BANDS_INSTALL_DOCS) is ON.
#
#   install-check.sh BUILD PREFIX BINDIR DOCS      (PREFIX is emptied first)
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/test-lib.sh"
build=${1:?usage: install-check.sh BUILD PREFIX BINDIR}
prefix=${2:?usage: install-check.sh BUILD PREFIX BINDIR}
bindir=${3:?usage: install-check.sh BUILD PREFIX BINDIR DOCS}
docs=()
[ "${4:?usage: install-check.sh BUILD PREFIX BINDIR DOCS}" = ON ] &&
    docs=(share/doc/colour-bands/copyright share/doc/colour-bands/changelog.gz)
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
missing=()
for file in "$bindir/colour-bands" share/man/man6/colour-bands.6.gz share/applications/colour-bands.desktop \
    share/icons/hicolor/64x64/apps/colour-bands.png share/icons/hicolor/256x256/apps/colour-bands.png \
    share/metainfo/invalid.colour_bands.ColourBands.metainfo.xml "${docs[@]}"; do
    [ -e "$prefix/$file" ] || missing+=("$file")
done
[ ${#missing[@]} -eq 0 ] || fail "no ${missing[*]}"
[ -x "$prefix/$bindir/colour-bands" ] || fail "$bindir/colour-bands is not executable"
[ ${#docs[@]} -gt 0 ] || [ ! -e "$prefix/share/doc" ] || fail "documents installed although asked not to"
echo "PASS: every file in place"
