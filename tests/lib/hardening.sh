# shellcheck shell=bash
# expect_hardened PROGRAM [FLAG...]: fails the case (tests/lib/test-lib.sh) unless
# PROGRAM is built as Debian hardens its own programs: hardening-check
# finds PIE, a stack protector, fortified functions, RELRO and immediate
# binding. Its control-flow check reads a mark that the linker sets only
# when every object linked carries it, and Debian 12's C library start
# files do not, so no program there has it; on x86-64 the program's own
# functions are checked for the landing pads that -fcf-protection puts at
# each instead (a program built without it has only the three of those
# start files). FLAGs go to hardening-check.
expect_hardened() {
    local program=$1 out pads
    shift
    needs hardening-check objdump readelf
    local skipped=(--nocfprotection)
    # A hardening-check that looks for branch protection looks for
    # AArch64's marks (BTI, PAC) in every program, and a program for any
    # other processor has none to carry: asked of AArch64's only.
    if hardening-check --nocfprotection "$@" "$program" 2>&1 | grep -q '^ *Branch Protection:' &&
        ! readelf -h "$program" | grep -q 'Machine: *AArch64'; then
        skipped+=(--nobranchprotection)
    fi
    out=$(hardening-check "${skipped[@]}" "$@" "$program" 2>&1) || fail "hardening-check: $out"
    echo "$out"
    if [ "$(uname -m)" = x86_64 ]; then
        pads=$(objdump -d "$program" | grep -c 'endbr64')
        [ "$pads" -ge 10 ] || fail "only $pads endbr64 landing pads: built without -fcf-protection"
        echo " endbr64 landing pads: $pads"
    fi
}
