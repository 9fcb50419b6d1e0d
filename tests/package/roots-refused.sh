#!/usr/bin/env bash
# The stages that make and enter roots of other releases, where a user
# other than root can make no user namespace: each of their entry points
# ends as a skip that names the reason, unshare's own words in it, never
# as a failure, and makes nothing. One case a reason, one case a run
# (tests/lib/test-lib.sh):
#
#   roots-refused.sh --list | roots-refused.sh CASE
#
# Stand-ins on PATH make it so on any machine, for root too: an id that
# says the user is not root, and an unshare that fails as the kernel or
# the user's ids make it fail (scripts/lib/release-root.sh's
# root_enterable asks it).
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/tests/lib/test-lib.sh"

# refused_by HOW WORDS...: with unshare failing HOW (kernel: no user
# namespace at all; ids: none with the user's subordinate ids mapped), a
# release root's first case, the web stage in a root and the package's
# autopkgtest case each skip (77), saying WORDS and unshare's own line,
# root_unpack fails saying so, and none leaves a root or a folder behind.
refused_by() {
    local how=$1 words=$2 out status
    needs dpkg-deb autopkgtest
    mkdir -p "$work/bin" "$work/cache" "$work/package"
    # shellcheck disable=SC2016 # the stand-ins' own lines
    printf '%s\n' '#!/bin/sh' 'case "$1" in -u) echo 1000 ;; -un) echo contributor ;; *) exec /usr/bin/id "$@" ;; esac' \
        >"$work/bin/id"
    # As unshare fails, for the kernel (user namespaces off, or refused
    # by a security module) and for the ids (no line in /etc/subuid).
    # shellcheck disable=SC2016 # the stand-ins' own lines
    case $how in
    kernel) printf '%s\n' '#!/bin/sh' 'case " $* " in *" --user "*)' \
        '    echo "unshare: unshare failed: Operation not permitted" >&2; exit 1 ;; esac' 'exec /usr/bin/unshare "$@"' ;;
    ids) printf '%s\n' '#!/bin/sh' 'case " $* " in *" --map-auto "*)' \
        '    echo "unshare: no line matching user \"contributor\" in /etc/subuid: Success" >&2; exit 1 ;;' \
        '    *" --user "*) exit 0 ;; esac' 'exec /usr/bin/unshare "$@"' ;;
    esac >"$work/bin/unshare"
    chmod +x "$work/bin/id" "$work/bin/unshare"
    local unshare_said
    unshare_said=$(PATH=$work/bin:$PATH unshare --user --map-root-user --map-auto true 2>&1)

    out=$(PATH=$work/bin:$PATH COLOUR_BANDS_CACHE=$work/cache \
        bash "$root/tests/package/check-release-root.sh" root trixie "$work/root" "$work/package" 2>&1)
    status=$?
    echo "$out"
    [ "$status" -eq 77 ] || fail "the release root's case ended with status $status, not 77 (a skip)"
    grep -qF "SKIP: $words" <<<"$out" || fail "the release root's case does not say: $words"
    grep -qF "($unshare_said" <<<"$out" || fail "the release root's case does not give unshare's words"
    [ ! -e "$work/root" ] || fail "the release root's case left a root in $work/root"

    # Asked for one by a script of its own, the same.
    out=$(PATH=$work/bin:$PATH COLOUR_BANDS_CACHE=$work/cache \
        bash -c '. "$1" && root_unpack trixie "$2"' _ "$root/scripts/lib/release-root.sh" "$work/asked" 2>&1)
    status=$?
    echo "$out"
    [ "$status" -ne 0 ] || fail "root_unpack succeeded"
    grep -qF "the trixie root: $words" <<<"$out" || fail "root_unpack does not say: $words"
    [ ! -e "$work/asked" ] || fail "root_unpack left a folder in $work/asked"

    out=$(PATH=$work/bin:$PATH COLOUR_BANDS_CACHE=$work/cache bash "$root/tests/web/in-release-root.sh" sid chromium 2>&1)
    status=$?
    echo "$out"
    [ "$status" -eq 77 ] || fail "the web stage in a root ended with status $status, not 77 (a skip)"
    [ "$(tail -n 1 <<<"$out")" = "$(grep '^cannot run here: ' <<<"$out")" ] ||
        fail "the web stage in a root does not end with its one line \"cannot run here: WHY\""
    grep -qF "cannot run here: $words" <<<"$out" || fail "the web stage in a root does not say: $words"

    # The package's checks read a package: a small one does.
    mkdir -p "$work/deb/DEBIAN"
    printf '%s\n' 'Package: colour-bands' 'Version: 1.0.0' 'Architecture: all' 'Maintainer: M <m@example.org>' \
        'Description: a stand-in' >"$work/deb/DEBIAN/control"
    dpkg-deb -b "$work/deb" "$work/package/colour-bands_1.0.0_all.deb" >/dev/null || fail "dpkg-deb cannot build"
    : >"$work/package/colour-bands_1.0.0.dsc"
    : >"$work/package/colour-bands_1.0.0_all.changes"
    out=$(PATH=$work/bin:$PATH COLOUR_BANDS_CACHE=$work/cache \
        bash "$root/tests/package/check-package.sh" autopkgtest "$work/package" 2>&1)
    status=$?
    echo "$out"
    [ "$status" -eq 77 ] || fail "the autopkgtest case ended with status $status, not 77 (a skip)"
    grep -qF "SKIP: $words" <<<"$out" || fail "the autopkgtest case does not say: $words"

    [ -z "$(find "$work/cache" -mindepth 1)" ] || fail "something was made in the cache folder: $(ls -A "$work/cache")"
}

case_kernel_refuses() { refused_by kernel "the kernel gives contributor no user namespace"; }
case_no_subordinate_ids() { refused_by ids "contributor's subordinate ids cannot be mapped into a user namespace"; }

run_case "$@"
