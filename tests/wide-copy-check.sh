#!/usr/bin/env bash
# Checks that a program has the AVX2 copy of the drawing loop in it.
#
#   wide-copy-check.sh NM PROGRAM      (NM: the nm for PROGRAM's target)
set -u
nm=${1:?usage: wide-copy-check.sh NM PROGRAM}
program=${2:?usage: wide-copy-check.sh NM PROGRAM}
if "$nm" -C "$program" | grep -q 'draw_field_avx2'; then
    echo "PASS: $program has the AVX2 drawing loop"
else
    echo "FAIL: no AVX2 drawing loop in $program"
    exit 1
fi
