#!/usr/bin/env bash
# Checks the Debian source and binary packages that scripts/package made,
# with the tools Debian checks its own packages with; one case a run
# (tests/lib/test-lib.sh):
#
#   check-package.sh --list | check-package.sh CASE FOLDER
#
# FOLDER holds what scripts/package made: colour-bands_*.dsc, .tar.xz,
# .deb and .changes. The depends case reads apt's package lists. As
# root, the autopkgtest case installs the package on this machine for
# the time of the test; as anyone else, it installs it in a clean root
# of this machine's release in a user namespace. The piuparts case
# builds a clean system from the package registry apt uses here, as root
# only.
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/tests/lib/test-lib.sh"
. "$root/tests/lib/hardening.sh"

# The package, as $deb, unpacked into $work/root; the source package as
# $dsc, the upload as $changes.
before_case() {
    local folder=${1:?usage: check-package.sh CASE FOLDER}
    deb=$(first_file "$folder"/colour-bands_*.deb)
    dsc=$(first_file "$folder"/colour-bands_*.dsc)
    changes=$(first_file "$folder"/colour-bands_*.changes)
    [ -f "$deb" ] && [ -f "$dsc" ] && [ -f "$changes" ] || fail "no .deb, .dsc and .changes in $folder"
    dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb cannot unpack $deb"
}

# unpack_source: the source package unpacked into $work/source.
unpack_source() {
    dpkg-source --no-check -x "$dsc" "$work/source" >/dev/null || fail "dpkg-source cannot unpack $dsc"
}


# relation_holds "NAME (OP VERSION)" NAME VERSION: whether a package NAME
# at VERSION (installed, or provided at that version) satisfies it.
relation_holds() {
    local relation=$1 name=$2 version=$3 op want
    [ "${relation%% *}" = "$name" ] || return 1
    case $relation in
    *"("*")"*)
        # shellcheck disable=SC2001 # a group of the pattern is kept
        op=$(sed 's/.*(\([<>=]*\) .*/\1/' <<<"$relation")
        # shellcheck disable=SC2001 # a group of the pattern is kept
        want=$(sed 's/.*([<>=]* \(.*\))/\1/' <<<"$relation")
        case $op in
        '>=') op=ge ;; '<=') op=le ;; '>>') op=gt ;; '<<') op=lt ;; '=') op=eq ;;
        *) return 1 ;;
        esac
        dpkg --compare-versions "$version" "$op" "$want"
        ;;
    *) return 0 ;;
    esac
}

# depends_accepts NAME VERSION: whether the SDL clause of Depends, one of
# its alternatives, is satisfied by NAME at VERSION.
depends_accepts() {
    local clause alternative
    clause=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -i 'sdl') || return 1
    while read -r alternative; do
        relation_holds "$alternative" "$1" "$2" && return 0
    done < <(tr '|' '\n' <<<"$clause" | sed 's/^ *//; s/ *$//')
    return 1
}

# The source and both binary packages, pedantic tags shown; errors and
# warnings fail, and lintian's own notes on running as root do not. An
# override would carry a one-line reason above it. The package follows
# the policy of unstable, where it is uploaded, and a lintian older than
# that policy says so (newer-standards-version), of the policy alone.
lintian_here() { lintian --pedantic --fail-on error,warning --suppress-tags newer-standards-version "$@"; }

case_lintian() {
    out=$(lintian_here "$changes" 2>&1)
    status=$?
    echo "$out"
    [ "$status" -eq 0 ] || fail "lintian found errors or warnings"
}

case_desktop_entry() {
    entry=$work/root/usr/share/applications/colour-bands.desktop
    [ -f "$entry" ] || fail "no menu entry in the package"
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    for size in 64 128 256; do
        icon=$work/root/usr/share/icons/hicolor/${size}x$size/apps/colour-bands.png
        [ "$(pngtopnm "$icon" 2>/dev/null | head -c 2)" = P6 ] || fail "no $size-pixel PNG icon"
        pngtopnm "$icon" | head -n 2 | grep -qx "$size $size" || fail "the $size-pixel icon is not $size x $size"
    done
    grep -qx 'Exec=colour-bands' "$entry" && [ -x "$work/root/usr/games/colour-bands" ] ||
        fail "the menu entry does not start the packaged program"
}

case_hardening() {
    expect_hardened "$work/root/usr/games/colour-bands"
}

case_manual_page() {
    page=$work/root/usr/share/man/man6/colour-bands.6.gz
    [ -f "$page" ] || fail "no manual page in section 6"
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/page.txt") ||
        fail "man failed: $out"
    [ -z "$out" ] || fail "man warns: $out"
    # groff may justify a line with more than one space between two
    # words: each run of blanks is read as one.
    tr -s '[:blank:]' ' ' <"$work/page.txt" >"$work/words.txt"
    for text in 'Photosensitivity warning' 'Space' 'Escape' 'EXIT STATUS' 'Unable to init SDL:' 'Unable to set 640x480 video:' \
        'SDL_VIDEODRIVER' 'SDL_AUDIODRIVER' 'DISPLAY'; do
        grep -qF -- "$text" "$work/words.txt" || fail "the manual page does not mention $text"
    done
    version=$(dpkg-deb -f "$deb" Version)
    grep -qF "colour-bands $version" "$work/words.txt" || fail "the manual page is not of version $version"
}

# The SDL clause of Depends takes every SDL 1.2 this release has for it:
# the package whose library the packaged program loads here, at its
# installed version, and each package apt's lists offer under a name
# the clause gives, at its version or at the version it provides (on
# Debian 12 the SDL2-based library's shim package provides the classic
# one's name; later releases call the SDL2-based one by that name).
case_depends() {
    echo "Depends: $(dpkg-deb -f "$deb" Depends)"
    local library owner version clause name
    library=$(ldd "$work/root/usr/games/colour-bands" | sed -n 's/^.*libSDL-1\.2[^ ]* => \(.*\) (0x[0-9a-f]*)$/\1/p')
    [ -n "$library" ] || fail "no SDL 1.2 is installed here to check against"
    owner=$(dpkg-query -S "$(readlink -f "$library")" 2>/dev/null | sed 's/:.*//; s/, .*//') ||
        fail "no package holds $library"
    version=$(dpkg-query -W -f='${Version}' "$owner") || fail "$owner is not installed"
    depends_accepts "$owner" "$version" || fail "Depends refuses the installed $owner $version"
    echo "accepts the installed $owner $version"
    clause=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -i 'sdl')
    for name in $(tr '|' '\n' <<<"$clause" | sed 's/^ *//; s/ .*//'); do
        while read -r version offered; do
            depends_accepts "$name" "$version" || fail "Depends refuses $offered, which apt offers as $name $version"
            echo "accepts $offered, as $name $version"
        done < <(offered_as "$name")
    done
}

# offered_as NAME: "VERSION PACKAGE" for the package NAME at its
# candidate version, and for each package that provides NAME, the version
# it provides it at (nothing, where it gives none), by apt's lists, read
# in English whatever the user's language.
offered_as() {
    LC_ALL=C apt-cache policy "$1" 2>/dev/null | awk -v name="$1" '/^ *Candidate: / && $2 != "(none)" { print $2, name " " $2 }'
    apt-cache showpkg "$1" 2>/dev/null |
        awk '/^Reverse Provides:/ { p = 1; next }
             p && NF >= 2 { v = ""; if ($3 == "(=") { v = $4; sub(/\)$/, "", v) }; print (v == "" ? "none" : v), $1 " " $2 }'
}

case_appstream() {
    metainfo=$(first_file "$work"/root/usr/share/metainfo/*.metainfo.xml)
    [ -f "$metainfo" ] || fail "no AppStream metainfo in the package"
    # The screenshot's address is checked where the project is published.
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli finds faults"
    grep -q 'Photosensitivity warning' "$metainfo" || fail "the metainfo's description carries no photosensitivity warning"
    grep -qF '<launchable type="desktop-id">colour-bands.desktop</launchable>' "$metainfo" &&
        [ -f "$work/root/usr/share/applications/colour-bands.desktop" ] ||
        fail "the metainfo does not launch the packaged menu entry"
}

# What scripts/package made is what dpkg-buildpackage -us -uc makes in a
# fresh clone of the last commit, with nothing run first; and the same
# clone once used (build folders, npm's packages, a package build before)
# gives the same source archive, which lintian finds nothing in, and
# leaves nothing behind that git would show.
case_builds_in_a_fresh_clone() {
    [ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] ||
        skip "the checkout has uncommitted changes, which a clone would not have"
    git clone --quiet "$root" "$work/colour-bands" || fail "cannot clone $root"
    (cd "$work/colour-bands" && dpkg-buildpackage -us -uc >"$work/build.log" 2>&1) ||
        { tail -n 30 "$work/build.log"; fail "dpkg-buildpackage -us -uc failed in a fresh clone"; }
    for f in "$dsc" "${dsc%.dsc}.tar.xz" "$deb"; do
        [ -f "$work/${f##*/}" ] || fail "the clone's build made no ${f##*/}"
    done
    echo "a fresh clone builds ${dsc##*/}, ${deb##*/} and their archive"
    local archive=${dsc##*/}
    archive=${archive%.dsc}.tar.xz
    mkdir "$work/fresh"
    mv "$work"/colour-bands_* "$work"/colour-bands-dbgsym_* "$work/fresh/"
    use_the_clone "$work/colour-bands"
    (cd "$work/colour-bands" && dpkg-buildpackage -us -uc >"$work/build.log" 2>&1) ||
        { tail -n 30 "$work/build.log"; fail "dpkg-buildpackage -us -uc failed in a used clone"; }
    cmp "$work/fresh/$archive" "$work/$archive" || {
        tar -tJf "$work/$archive" | grep -E '/(build|node_modules|obj-)' | head
        fail "a used clone makes another source archive than a fresh one"
    }
    echo "a used clone makes the fresh clone's $archive, byte for byte"
    local left
    left=$(git -C "$work/colour-bands" status --porcelain)
    [ -z "$left" ] || fail "the build left behind, untracked: $left"
    lintian_here "$work"/colour-bands_*.changes ||
        fail "lintian finds something in the used clone's build"
    echo "lintian finds nothing; git sees nothing left behind"
}

# use_the_clone FOLDER: gives a clone what running scripts/run, scripts/web,
# scripts/package and npm there leaves: build folders with a CMake cache
# and a program, npm's packages.
use_the_clone() {
    local folder
    for folder in build build/clang build/web build/package build/windows build/release build-old node_modules/send; do
        mkdir -p "$1/$folder"
        echo "# a build's cache" >"$1/$folder/CMakeCache.txt"
        cp /bin/true "$1/$folder/colour-bands"
    done
    echo '{}' >"$1/node_modules/send/package.json"
}

# The version Debian gives the package is the project's.
case_version() {
    . "$root/scripts/lib/project-version.sh"
    [ "$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)" = "$version" ] ||
        fail "debian/changelog is not at the project's version $version"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package is not at version $version"
}

# The package's own tests (debian/tests) against the package installed
# on this machine, by autopkgtest's null runner; purged again after. As
# anyone but root, in a clean root of this machine's release instead, by
# its unshare runner, as sbuild's unshare mode runs them: the root kept
# in the cache folder (scripts/lib/release-root.sh), unpacked afresh.
case_autopkgtest() {
    needs autopkgtest
    [ "$(id -u)" -eq 0 ] || { autopkgtest_in_a_root; return; }
    dpkg-query -W -f='${db:Status-Status}' colour-bands 2>/dev/null | grep -qx installed &&
        skip "colour-bands is installed on this machine, and the test would replace it"
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'apt-get purge -y -qq colour-bands >/dev/null 2>&1'
    autopkgtest_by null
}

# autopkgtest_by RUNNER [ARGUMENT...]: autopkgtest on the upload, by that
# virtualisation server; its summary shown, and its log's end where it
# fails.
autopkgtest_by() {
    autopkgtest --output-dir="$work/autopkgtest" "$changes" -- "$@" >"$work/autopkgtest.log" 2>&1
    status=$?
    sed -n '/@@@@ summary/,$p' "$work/autopkgtest.log"
    [ "$status" -eq 0 ] || { tail -n 40 "$work/autopkgtest.log"; fail "autopkgtest ended with status $status"; }
}

# autopkgtest_in_a_root: the case as anyone but root, by the unshare
# runner in a fresh copy of this machine's release's clean root.
autopkgtest_in_a_root() {
    . "$root/scripts/lib/release-root.sh"
    local why release tarball
    why=$(root_enterable) || skip "$why"
    needs mmdebstrap autopkgtest-virt-unshare
    release=$(debian_release)
    tarball=$(root_tarball "$release") || fail "no root of $release"
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'root_remove "$work/testbed"'
    autopkgtest_by unshare --release "$release" --tarball "$tarball" --unpack-dir "$work/testbed"
}

# Two builds of the source package, one of them with everything varied
# that reprotest varies (time, time zone, locale, build path, environment,
# CPU count, ASLR, file order, umask, host and domain names, kernel), but
# the user and group, give the same .deb files. Built without the unit
# tests (nocheck), as reprotest's own examples do: they put nothing into
# the package, and the other package builds here run them.
case_reprotest() {
    needs reprotest disorderfs faketime
    # Its variations run the build in a user namespace of its own, which
    # the kernel refuses a process in a chroot, such as a release root.
    unshare -r true 2>/dev/null ||
        skip "this system permits no user namespace (unshare -r), which reprotest's variations need: a chroot"
    unpack_source
    (cd "$work" && reprotest --vary=+all,-user_group --min-cpus=2 --store-dir="$work/reprotest" \
        -c "DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -Pnocheck --no-sign -b" source "../*.*deb" \
        >"$work/reprotest.log" 2>&1)
    status=$?
    grep -E '^(Reproduction|No differences|INFO:reprotest:build ")' "$work/reprotest.log"
    [ "$status" -eq 0 ] || { tail -n 40 "$work/reprotest.log"; fail "reprotest found differences or failed"; }
}

# Installed into and purged from a clean system of this machine's Debian
# release, made by debootstrap from the package registry apt uses here.
case_piuparts() {
    # It makes device files in the system it builds (/dev/ptmx,
    # /dev/null), which no user namespace lets anyone but root make.
    [ "$(id -u)" -eq 0 ] || skip "piuparts makes device files in its system (mknod), which only root may: root only"
    needs piuparts debootstrap
    . "$root/scripts/lib/private-apt.sh"
    release=$(debian_release)
    mirror=$(debian_registry)
    [ -n "$mirror" ] || fail "apt names no registry for $release"
    # The clean system debootstrap makes, kept for the day in the user's
    # cache folder: piuparts brings a kept one up to date itself.
    local base start
    . "$root/scripts/lib/cache-folder.sh"
    base=$cache_folder/piuparts-$release-$(date -u +%Y-%m-%d).tar.gz
    start=(--save="$work/base.tar.gz")
    [ -s "$base" ] && start=(--basetgz="$base")
    # Its system takes the archive's index as this machine's apt does:
    # unstable's, here, is older than its Valid-Until.
    local valid=""
    eval "$(apt-config shell valid Acquire::Check-Valid-Until)"
    [ "$valid" = false ] && start+=(--no-check-valid-until)
    piuparts --distribution="$release" --mirror="$mirror" --tmpdir="$work" "${start[@]}" \
        --keyring=/usr/share/keyrings/debian-archive-keyring.gpg "$deb" >"$work/piuparts.log" 2>&1
    status=$?
    grep -E 'INFO: PASS|FAIL|ERROR' "$work/piuparts.log"
    [ "$status" -eq 0 ] || { tail -n 40 "$work/piuparts.log"; fail "piuparts failed"; }
    if [ -s "$work/base.tar.gz" ]; then
        mkdir -p "$cache_folder"
        rm -f "$cache_folder/piuparts-$release-"*.tar.gz
        mv "$work/base.tar.gz" "$base.partial" && mv "$base.partial" "$base"
    fi
    return 0
}

# DEB_BUILD_OPTIONS as Debian's policy asks: noopt builds at -O0, nostrip
# keeps the program's symbols and debugging information.
case_noopt_nostrip() {
    unpack_source
    (cd "$work/source" && DEB_BUILD_OPTIONS="noopt nostrip nocheck" dpkg-buildpackage -us -uc -b \
        >"$work/build.log" 2>&1) || { tail -n 30 "$work/build.log"; fail "the build failed"; }
    dpkg-deb -x "$work"/colour-bands_*_*.deb "$work/noopt" || fail "no package built"
    program=$work/noopt/usr/games/colour-bands
    file "$program" | grep -q 'not stripped' || fail "nostrip: the program is stripped"
    producers=$(readelf --debug-dump=info "$program" 2>/dev/null | sed -n "s/.*DW_AT_producer.*: //p" | sort -u)
    echo "$producers"
    grep -q -- ' -O0' <<<"$producers" || fail "noopt: the program is not built at -O0"
    grep -qE -- ' -O[1-3s]' <<<"$producers" && fail "noopt: a unit is built with optimisation"
    return 0
}

run_case "$@"
