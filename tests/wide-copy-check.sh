#!/usr/bin/env bash
# Checks that a program has the AVX2 copy of the drawing loop in it.
#
#   wide-copy-check.sh NM PROGRAM      (NM: the nm for PROGRAM's target)
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/test-lib.sh"
nm=${1:?usage: wide-copy-check.sh NM PROGRAM}
program=${2:?usage: wide-copy-check.sh NM PROGRAM}
"$nm" -C "$program" | grep -q 'draw_field_avx2' || fail "no AVX2 drawing loop in $program"
echo "PASS: $program has the AVX2 drawing loop"
