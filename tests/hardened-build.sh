#!/usr/bin/env bash
# The program of this build is hardened as Debian hardens its own:
#
#   hardened-build.sh PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/test-lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/lib/hardening.sh"
begin_test
expect_hardened "${1:?usage: hardened-build.sh PROGRAM}"
echo "PASS: hardened"
