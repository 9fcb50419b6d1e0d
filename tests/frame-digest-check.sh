#!/usr/bin/env bash
# Compares frame digests (tests/frame_digest.cpp).
#
#   frame-digest-check.sh plain COMMAND...
#       the digest of the frames the renderer draws equals the digest of
#       the plain per-pixel functions', both from COMMAND (frame_digest,
#       with an emulator in front where it needs one)
#   frame-digest-check.sh native NATIVE COMMAND...
#       the renderer's digest from COMMAND equals that of NATIVE, the
#       frame_digest of a build for this machine
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/test-lib.sh"
# Digests as printed, without the carriage return of a Windows program.
digest() { "$@" | tr -d '\r'; }
mode=${1:?usage: frame-digest-check.sh plain|native ...}
shift
case $mode in
plain)
    drawn=$(digest "$@" render) && plain=$(digest "$@" plain) || fail "frame_digest failed"
    echo "render $drawn plain $plain"
    [ -n "$drawn" ] && [ "$drawn" = "$plain" ] || fail "the digests differ"
    ;;
native)
    native_program=$1
    shift
    native=$(digest "$native_program" render) && here=$(digest "$@" render) || fail "frame_digest failed"
    echo "native $native here $here"
    [ -n "$here" ] && [ "$here" = "$native" ] || fail "the digests differ"
    ;;
*)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
echo "PASS: $mode"
