#!/usr/bin/env bash
# The SDL 1.2 fetch scripts fail, saying why, where what they fetched
# holds no library of the kind they fetch, and print its folder where it
# does; apt is a stand-in here, handing out packages made for the case
# (a transitional package holding a link to nothing, a build that
# installs none). One case a run (tests/lib/test-lib.sh):
#
#   sdl-fetch-check.sh --list | sdl-fetch-check.sh CASE
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib/test-lib.sh"

# A stand-in for apt-get and apt-cache on PATH, over the packages in
# $work/registry, its index named in the fields debian_index asks for
# (registry, release, type): "download NAME..." copies NAME's .deb,
# "source NAME" the source package's files, each call logged in
# $work/apt.log; every package in it is of source sdl12-compat;
# "install" fails, saying $STUB_INSTALL_SAYS, where that is set.
before_case() {
    mkdir -p "$work/bin" "$work/registry" "$work/cache"
    cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STUB_WORK/apt.log"
case " $* " in
*" indextargets "*) echo "http://registry.invalid/debian bookworm deb" ;;
*" download "*)
    for name in "$@"; do
        for deb in "$STUB_WORK/registry/${name}"_*.deb; do [ -f "$deb" ] && cp "$deb" .; done
    done ;;
*" source "*) cp "$STUB_WORK"/registry/libsdl1.2_* . ;;
*" install "*) [ -z "${STUB_INSTALL_SAYS:-}" ] || { echo "$STUB_INSTALL_SAYS" >&2; exit 100; } ;;
esac
exit 0
STUB
    cat >"$work/bin/apt-cache" <<'STUB'
#!/usr/bin/env bash
name=${*: -1}
for deb in "$STUB_WORK/registry/${name}"_*.deb; do
    [ -f "$deb" ] && printf 'Package: %s\nSource: sdl12-compat\n' "$name"
done
exit 0
STUB
    chmod +x "$work/bin/apt-get" "$work/bin/apt-cache"
    export PATH=$work/bin:$PATH STUB_WORK=$work COLOUR_BANDS_CACHE=$work/cache
}

# binary_package NAME [FILE=CONTENT | FILE->TARGET]...: a .deb of NAME in
# the registry, with those files, or links.
binary_package() {
    local name=$1 tree=$work/tree-$1 entry
    shift
    mkdir -p "$tree/DEBIAN"
    printf 'Package: %s\nVersion: 1.0\nArchitecture: all\nMaintainer: none <none@invalid>\nDescription: a case\n' \
        "$name" >"$tree/DEBIAN/control"
    for entry; do
        case $entry in
        *"->"*) mkdir -p "$(dirname "$tree/${entry%%->*}")" && ln -s "${entry#*->}" "$tree/${entry%%->*}" ;;
        *) mkdir -p "$(dirname "$tree/${entry%%=*}")" && printf '%s\n' "${entry#*=}" >"$tree/${entry%%=*}" ;;
        esac
    done
    dpkg-deb -b --root-owner-group "$tree" "$work/registry/${name}_1.0_all.deb" >/dev/null || fail "cannot make $name"
}

# source_package LIBRARY: Debian 12's libsdl1.2 as the stand-in hands it
# out, a source package whose build installs sdl/lib/libSDL-1.2.so.0 as
# a file holding LIBRARY, or as a link to nothing where LIBRARY is empty.
# shellcheck disable=SC2016 # make's and the fixture's own, expanded there
source_package() {
    local tree=$work/libsdl1.2-1.0
    mkdir -p "$tree/debian/source"
    echo '3.0 (native)' >"$tree/debian/source/format"
    printf 'Source: libsdl1.2\nMaintainer: none <none@invalid>\n\nPackage: libsdl1.2debian\nArchitecture: any\nDescription: a case\n' \
        >"$tree/debian/control"
    printf 'libsdl1.2 (1.0) unstable; urgency=medium\n\n  * A case.\n\n -- none <none@invalid>  Thu, 01 Jan 2026 00:00:00 +0000\n' \
        >"$tree/debian/changelog"
    local install='ln -s libSDL-1.2.so.0.11.4 $(DESTDIR)/sdl/lib/libSDL-1.2.so.0'
    [ -z "$1" ] || install="echo '$1' >\$(DESTDIR)/sdl/lib/libSDL-1.2.so.0"
    printf 'all:\n\ninstall:\n\tmkdir -p $(DESTDIR)/sdl/lib\n\t%s\n' "$install" >"$tree/Makefile.in"
    printf '#!/bin/sh\ncp "$(dirname "$0")/Makefile.in" Makefile\n' >"$tree/configure"
    chmod +x "$tree/configure"
    (cd "$work" && dpkg-source -b libsdl1.2-1.0 >/dev/null 2>&1) || fail "cannot make the source package"
    mv "$work"/libsdl1.2_1.0.* "$work/registry/"
}

# expect_fetch_fails SCRIPT WHY: SCRIPT, fetching into $work/fetched,
# exits 1, saying WHY, and prints no folder.
expect_fetch_fails() {
    "$here/../scripts/$1" "$work/fetched" >"$work/out" 2>"$work/err"
    local status=$?
    [ "$status" -eq 1 ] || fail "$1 exited $status, not 1, printing $(cat "$work/out")"
    [ ! -s "$work/out" ] || fail "$1 printed a folder: $(cat "$work/out")"
    grep -qF "$2" "$work/err" || fail "$1 did not say \"$2\": $(cat "$work/err")"
}

# expect_fetched SCRIPT FOLDER: SCRIPT, fetching into FOLDER, prints the
# folder under it that holds the library.
expect_fetched() {
    "$here/../scripts/$1" "$2" >"$work/out" 2>"$work/err" || fail "$1 failed: $(cat "$work/err")"
    [ "$(cat "$work/out")" = "$2/$3" ] || fail "$1 printed $(cat "$work/out"), not $2/$3"
}

compat_library=usr/lib/x86_64-linux-gnu/sdl12-compat/libSDL-1.2.so.0
compat_headers='usr/include/SDL/SDL.h=/* SDL */'

# As Debian 13 has them: the old names, transitional packages, their
# library a link to the new package's, which is not fetched.
case_compat_transitional_package_fails() {
    binary_package libsdl1.2-compat "$compat_library->../libSDL-1.2.so.0"
    binary_package libsdl1.2-compat-dev "$compat_headers"
    expect_fetch_fails fetch-sdl12-compat "hold no SDL2-based libSDL-1.2.so.0"
}

# A fetch that failed keeps nothing: the next one fetches again.
case_compat_failed_fetch_not_kept() {
    binary_package libsdl1.2-compat "$compat_library=a library loading nothing else"
    binary_package libsdl1.2-compat-dev "$compat_headers"
    expect_fetch_fails fetch-sdl12-compat "hold no SDL2-based libSDL-1.2.so.0"
    binary_package libsdl1.2-compat "$compat_library=loads libSDL2-2.0.so.0"
    expect_fetched fetch-sdl12-compat "$work/fetched" unpacked/usr/lib/x86_64-linux-gnu/sdl12-compat
}

case_compat_classic_library_fails() {
    binary_package libsdl1.2-compat "$compat_library=a library loading nothing else"
    binary_package libsdl1.2-compat-dev "$compat_headers"
    expect_fetch_fails fetch-sdl12-compat "hold no SDL2-based libSDL-1.2.so.0"
}

case_compat_without_headers_fails() {
    binary_package libsdl1.2-compat "$compat_library=loads libSDL2-2.0.so.0"
    expect_fetch_fails fetch-sdl12-compat "hold no SDL/SDL.h"
}

case_compat_library_fetched() {
    binary_package libsdl1.2-compat "$compat_library=loads libSDL2-2.0.so.0"
    binary_package libsdl1.2-compat-dev "$compat_headers"
    expect_fetched fetch-sdl12-compat "$work/fetched" unpacked/usr/lib/x86_64-linux-gnu/sdl12-compat
}

case_classic_build_without_library_fails() {
    source_package ""
    expect_fetch_fails fetch-sdl12-classic "holds no classic libSDL-1.2.so.0"
}

case_classic_build_of_sdl2_based_library_fails() {
    source_package "loads libSDL2-2.0.so.0"
    expect_fetch_fails fetch-sdl12-classic "holds no classic libSDL-1.2.so.0"
}

# expect_source_fetched TIMES: the source was fetched TIMES times.
expect_source_fetched() {
    [ "$(grep -c ' source ' "$work/apt.log")" -eq "$1" ] ||
        fail "the source was not fetched $1 times: $(cat "$work/apt.log")"
}

# Built once, then kept: a second folder gets the kept build, the source
# not fetched again.
case_classic_build_kept() {
    source_package "a library loading nothing else"
    expect_fetched fetch-sdl12-classic "$work/first" sdl/lib
    expect_source_fetched 1
    expect_fetched fetch-sdl12-classic "$work/second" sdl/lib
    expect_source_fetched 1
}

# A build that failed is not kept: the next one builds again.
case_classic_failed_build_not_kept() {
    source_package ""
    expect_fetch_fails fetch-sdl12-classic "holds no classic libSDL-1.2.so.0"
    source_package "a library loading nothing else"
    expect_fetched fetch-sdl12-classic "$work/fetched" sdl/lib
    expect_source_fetched 2
}

# Two fetches at once into the same folder: one builds, the other waits
# for it and takes what it built.
case_classic_two_at_once_build_once() {
    source_package "a library loading nothing else"
    local run
    for run in 1 2; do
        "$here/../scripts/fetch-sdl12-classic" "$work/fetched" >"$work/out.$run" 2>"$work/err.$run" &
    done
    wait -n || fail "a fetch failed: $(cat "$work"/err.*)"
    wait -n || fail "a fetch failed: $(cat "$work"/err.*)"
    for run in 1 2; do
        [ "$(cat "$work/out.$run")" = "$work/fetched/sdl/lib" ] ||
            fail "fetch $run printed $(cat "$work/out.$run"), not $work/fetched/sdl/lib"
    done
    expect_source_fetched 1
}

# Another architecture's SDL, where apt cannot fetch it: the archive
# lacking files its index names is told apart (status 3, saying so) from
# any other failure, which stays a failure of its own.
expect_target_fetch() {
    STUB_INSTALL_SAYS=$1 "$here/../scripts/fetch-target-sdl" s390x "$work/target" >"$work/out" 2>"$work/err"
    local status=$?
    [ "$status" -eq "$2" ] || fail "fetch-target-sdl exited $status, not $2, saying $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "fetch-target-sdl printed a folder: $(cat "$work/out")"
    grep -qF "$3" "$work/err" || fail "fetch-target-sdl did not say \"$3\": $(cat "$work/err")"
}

case_target_missing_from_archive_says_so() {
    expect_target_fetch "E: Failed to fetch http://registry.invalid/debian/pool/main/g/glibc/libc6_2.41-12_s390x.deb  404  Not Found" \
        3 "Debian's archive here lacks s390x files that its own index names (404 Not Found)"
}

case_target_other_failure_fails() {
    expect_target_fetch "E: Unable to locate package libsdl1.2debian" 100 "Unable to locate package libsdl1.2debian"
}

run_case "$@"
