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
#
# Exit 0 is a pass, 1 a failure.
set -uo pipefail
# Digests as printed, without the carriage return of a Windows program.
digest() { "$@" | tr -d '\r'; }
mode=${1:?usage: frame-digest-check.sh plain|native ...}
shift
case $mode in
plain)
    drawn=$(digest "$@" render) && plain=$(digest "$@" plain) || { echo "FAIL: frame_digest failed"; exit 1; }
    echo "render $drawn plain $plain"
    [ -n "$drawn" ] && [ "$drawn" = "$plain" ] || { echo "FAIL: the digests differ"; exit 1; }
    ;;
native)
    native_program=$1
    shift
    native=$(digest "$native_program" render) && here=$(digest "$@" render) || { echo "FAIL: frame_digest failed"; exit 1; }
    echo "native $native here $here"
    [ -n "$here" ] && [ "$here" = "$native" ] || { echo "FAIL: the digests differ"; exit 1; }
    ;;
*)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
