#!/usr/bin/env bash
# The program of this build is hardened as Debian hardens its own:
#
#   hardened-build.sh PROGRAM COMPILER
#
# COMPILER is CMake's name of the compiler that built it. glibc fortifies
# printf and its kin only for GCC (its wrappers need __va_arg_pack, which
# Clang has not), and those are the program's only fortifiable calls, so
# a Clang build is not asked for fortified ones.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/test-lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/lib/hardening.sh"
begin_test
program=${1:?usage: hardened-build.sh PROGRAM COMPILER}
if [ "${2:-}" = Clang ]; then expect_hardened "$program" --nofortify; else expect_hardened "$program"; fi
echo "PASS: hardened"
