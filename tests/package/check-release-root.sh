#!/usr/bin/env bash
# The Debian package in a clean root of another Debian release, as
# Debian's builders and test beds take it; one case a run
# (tests/lib/test-lib.sh):
#
#   check-release-root.sh --list
#   check-release-root.sh CASE RELEASE FOLDER PACKAGE_FOLDER
#
# RELEASE is a release's name in the archive (trixie, sid); FOLDER the
# folder of its root, which the root case makes afresh
# (scripts/lib/release-root.sh) and every later case uses, in the order
# they are written; PACKAGE_FOLDER holds the source package scripts/package
# made (colour-bands_*.dsc and its .tar.xz). Everything runs in the root,
# with the root's own tools and libraries: its build of the package, its
# lintian, its autopkgtest, and the end-to-end cases of tests/x11/e2e.sh
# on its SDL 1.2 and its Xvfb. As anyone but root, the root is made and
# entered in user namespaces (scripts/lib/release-root.sh); where the
# kernel or the user's ids allow none, every case is skipped, saying why.
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../lib/test-lib.sh"
. "$here/../../scripts/lib/release-root.sh"

# In the root: the source package and what is built from it in /build,
# the unpacked source, where the package was built, in /build/source.
before_case() {
    release=${1:?usage: check-release-root.sh CASE RELEASE FOLDER PACKAGE_FOLDER}
    folder=${2:?usage: check-release-root.sh CASE RELEASE FOLDER PACKAGE_FOLDER}
    packages=${3:?usage: check-release-root.sh CASE RELEASE FOLDER PACKAGE_FOLDER}
    local why
    why=$(root_enterable) || skip "$why"
    needs mmdebstrap unshare
    dsc=$(first_file "$packages"/colour-bands_*.dsc)
    [ -f "$dsc" ] || fail "no source package in $packages (scripts/package makes it)"
    dsc=${dsc##*/}
    version=${dsc#colour-bands_}
    version=${version%.dsc}
    [ "$case_name" = root ] || [ "$case_name" = root_removed ] || [ -f "$folder/build/$dsc" ] ||
        fail "no root with the source package in $folder: the root case makes it"
}

# run_in_root COMMAND...: COMMAND in the root; the case fails, saying
# what, where it fails.
run_in_root() { in_root "$folder" "$@" || fail "in the $release root, $* failed (status $?)"; }

# As a builder does it: an unprivileged user builds, as sbuild's does.
as_builder() { run_in_root runuser -u builder -- env HOME=/nonexistent "$@"; }

# apt_install PACKAGE...: PACKAGE installed in the root, its lines shown
# only where it fails.
apt_install() {
    in_root "$folder" apt-get install -y -q "$@" >"$work/apt.log" 2>&1 ||
        { tail -n 30 "$work/apt.log"; fail "in the $release root, apt-get cannot install $*"; }
}

# A fresh copy of the release's clean root, brought up to date, with the
# source package in /build and a user to build it.
case_root() {
    root_unpack "$release" "$folder" || fail "no root of $release"
    mkdir -p "$folder/build"
    cp "$packages/$dsc" "$packages/colour-bands_${version%-*}"*.tar.* "$folder/build/" ||
        fail "cannot copy the source package into the root"
    # Written in, as sbuild does: a root that mmdebstrap made with only
    # the essential packages and build-essential has no useradd.
    grep -q '^builder:' "$folder/etc/passwd" || {
        echo 'builder:x:1000:1000:package builder:/nonexistent:/usr/sbin/nologin' >>"$folder/etc/passwd"
        echo 'builder:x:1000:' >>"$folder/etc/group"
    }
    run_in_root chown -R builder: /build
    # shellcheck disable=SC2016 # expanded in the root
    in_root "$folder" sh -c '. /etc/os-release && echo "$PRETTY_NAME, $(dpkg-query -W -f "\${Package} \${Version}" libc6)"'
}

# root_holders FOLDER: the processes whose root is FOLDER, or whose mounts
# are under it, anywhere on the machine, a line each.
root_holders() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$1" ] && echo "${p#/proc/} runs in it: $(tr '\0' ' ' <"$p/cmdline")"
        grep -qF " $1/" "$p/mountinfo" 2>/dev/null && echo "${p#/proc/} has a mount in it"
    done
    return 0
}

# A job's processes and mounts go with it, however it ends: what it left
# running is ended, and so is all of a job whose unshare was killed, and
# no mount of the root is left in any namespace.
case_job_leaves_nothing() {
    in_root "$folder" sh -c 'sleep 300 & sleep 300 & echo "two left running"' || fail "in_root failed"
    in_root "$folder" sleep 300 2>"$work/killed.log" &
    local job=$! unshare_pid _
    for _ in $(seq 50); do
        unshare_pid=$(pgrep -P "$job" -x unshare) && break
        sleep 0.1
    done
    [ -n "$unshare_pid" ] || fail "no unshare started for the job"
    sleep 0.5
    kill -KILL "$unshare_pid"
    wait "$job"
    echo "a job's unshare killed"
    for _ in $(seq 20); do
        [ -z "$(root_holders "$folder")" ] && return 0
        sleep 0.1
    done
    root_holders "$folder"
    fail "processes or mounts of the root outlive its jobs"
}

# Two copies of the release at once, as two clones' runs make them: each
# is made, and apt installs in both at the same moment, each with its
# own lock.
case_two_copies_at_once() {
    local copy
    # shellcheck disable=SC2016 # expanded when the clean-up runs
    when_finished 'root_remove "$folder.a" "$folder.b"'
    for copy in a b; do
        root_unpack "$release" "$folder.$copy" >"$work/unpack-$copy.log" 2>&1 &
    done
    wait -n && wait -n || { cat "$work"/unpack-*.log; fail "two copies of $release could not be made at once"; }
    for copy in a b; do
        in_root "$folder.$copy" apt-get install -y -q hello >"$work/apt-$copy.log" 2>&1 &
    done
    wait -n && wait -n || { cat "$work"/apt-*.log; fail "apt could not install in both copies at once"; }
    for copy in a b; do
        in_root "$folder.$copy" hello >/dev/null || fail "copy $copy has no hello installed"
    done
    echo "two copies made, apt installing in both at once"
}

# The kept packages do not pile up, and none is lost: of those a root was
# handed as links, one that apt-get autoclean took out of the root (no
# longer in the release) goes from the kept ones too, one it left stays,
# and one the root was never handed (a root on another file system gets
# copies) stays.
case_kept_packages_pruned() {
    local kept=$work/cache/roots/archives-$release root=$work/pruned name
    mkdir -p "$kept" "$root/var/cache/apt/archives"
    for name in gone_1_all.deb left_1_all.deb; do
        echo "$name" >"$kept/$name"
        ln "$kept/$name" "$root/var/cache/apt/archives/$name"
    done
    echo copied >"$kept/copied_1_all.deb"
    echo copied >"$root/var/cache/apt/archives/copied_1_all.deb"
    echo never >"$kept/never_1_all.deb"
    linked=$(COLOUR_BANDS_CACHE=$work/cache bash -c '. "$1"; root_linked_kept "$2" "$3"' _ \
        "$here/../../scripts/lib/release-root.sh" "$release" "$root")
    [ "$(sort <<<"$linked" | tr '\n' ' ')" = "gone_1_all.deb left_1_all.deb " ] ||
        fail "the packages handed as links are not told apart: $linked"
    # As autoclean leaves the root.
    rm "$root/var/cache/apt/archives/gone_1_all.deb" "$root/var/cache/apt/archives/copied_1_all.deb"
    COLOUR_BANDS_CACHE=$work/cache bash -c '. "$1"; root_prune_kept "$2" "$3" "$4"' _ \
        "$here/../../scripts/lib/release-root.sh" "$release" "$root" "$linked"
    [ ! -e "$kept/gone_1_all.deb" ] || fail "a package autoclean took out of the root is still kept"
    for name in left copied never; do
        [ -f "$kept/${name}_1_all.deb" ] || fail "the kept $name package was removed"
    done
}

# A root that cannot be made leaves nothing: no folder, no tarball, no
# work folder; and says which root and what failed.
case_failed_root_leaves_nothing() {
    out=$(COLOUR_BANDS_CACHE=$work/cache bash -c '. "$1"; root_unpack no-such-release "$2"' _ \
        "$here/../../scripts/lib/release-root.sh" "$work/root" 2>&1)
    status=$?
    echo "$out"
    [ "$status" -ne 0 ] || fail "root_unpack of a release that does not exist succeeded"
    [ ! -e "$work/root" ] || fail "a half-made root is left in $work/root"
    left=$(find "$work/cache/roots" -mindepth 1 ! -name '.no-such-release.lock' ! -name 'archives-*' 2>/dev/null)
    [ -z "$left" ] || fail "left in the roots folder: $left"
    grep -q '^the no-such-release root: mmdebstrap failed' <<<"$out" || fail "no line says what failed"
}

# Built by dpkg-buildpackage from the source package, as a builder of that
# release builds it: with only the Build-Depends installed (apt-get
# build-dep on the .dsc, no recommended packages), binary packages only,
# the build-time tests run.
case_build() {
    in_root "$folder" apt-get build-dep -y -q "/build/$dsc" >"$work/apt.log" 2>&1 ||
        { tail -n 30 "$work/apt.log"; fail "apt-get build-dep cannot install the Build-Depends"; }
    grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$work/apt.log"
    as_builder dpkg-source -x "/build/$dsc" /build/source >/dev/null
    in_root "$folder" runuser -u builder -- env HOME=/nonexistent DEB_BUILD_OPTIONS="parallel=$(nproc)" \
        sh -c 'cd /build/source && dpkg-buildpackage -us -uc -b' >"$work/build.log" 2>&1 ||
        { tail -n 40 "$work/build.log"; fail "dpkg-buildpackage failed in the $release root"; }
    grep -E 'tests passed|^dpkg-deb: building' "$work/build.log"
    [ -f "$folder/build/colour-bands_${version}_$(in_root "$folder" dpkg --print-architecture).deb" ] ||
        fail "the build made no colour-bands_$version .deb"
}

# That release's lintian, every tag shown (pedantic, informational and
# experimental ones too), on the source package and the binary upload,
# finds nothing, but for the tags of what Debian 12's tools still need
# (debian/control says why, field by field): as in the debian stage,
# newer-standards-version, as the package follows the policy of
# unstable, where it is uploaded, which an older release's lintian does
# not know; and the three pedantic tags of unstable's lintian on what
# Debian 12 needs: debhelper compat 13 (Debian 12's debhelper has no 14),
# the Priority field (Debian 12's lintian warns without it) and
# Rules-Requires-Root (without it Debian 12's dpkg builds as root).
kept_for_debian_12=newer-standards-version,package-uses-old-debhelper-compat-version
kept_for_debian_12+=,redundant-priority-optional-field,redundant-rules-requires-root-no-field
case_lintian() {
    apt_install lintian
    local arch
    arch=$(in_root "$folder" dpkg --print-architecture)
    # Only the tags this lintian knows: an older one stops at a tag name
    # it has not got yet.
    local known tag suppressed=""
    known=$(in_root "$folder" lintian-explain-tags --list-tags) || fail "lintian lists no tags"
    for tag in ${kept_for_debian_12//,/ }; do
        grep -qFx "$tag" <<<"$known" && suppressed+=${suppressed:+,}$tag
    done
    in_root "$folder" runuser -u builder -- env HOME=/nonexistent \
        lintian --pedantic -I -E --fail-on error,warning ${suppressed:+--suppress-tags "$suppressed"} \
        "/build/$dsc" "/build/colour-bands_${version}_$arch.changes" \
        >"$work/lintian.log" 2>&1
    status=$?
    cat "$work/lintian.log"
    # shellcheck disable=SC2016 # dpkg-query's own placeholder
    echo "lintian $(in_root "$folder" dpkg-query -W -f '${Version}' lintian)"
    [ "$status" -eq 0 ] || fail "lintian ended with status $status"
    ! grep -qE '^[EWIPXO]: ' "$work/lintian.log" || fail "lintian finds tags"
}

# The package's own tests (debian/tests) run as Debian's test beds run
# them: autopkgtest's null runner in the root, the .deb built there
# installed, no XDG_RUNTIME_DIR, no desktop.
case_autopkgtest() {
    apt_install autopkgtest
    local arch
    arch=$(in_root "$folder" dpkg --print-architecture)
    in_root "$folder" autopkgtest --output-dir=/tmp/autopkgtest \
        "/build/$dsc" "/build/colour-bands_${version}_$arch.deb" -- null >"$work/autopkgtest.log" 2>&1
    status=$?
    sed -n '/@@@@ summary/,$p' "$work/autopkgtest.log"
    [ "$status" -eq 0 ] || { tail -n 40 "$work/autopkgtest.log"; fail "autopkgtest ended with status $status"; }
}

# For the end-to-end cases: the .deb built there installed, the root's
# X server and tools (script, which the ssh case runs the program under,
# is in bsdutils, no longer essential on unstable, where mmdebstrap
# leaves it out), and the test helpers built in the unpacked source by
# the default preset.
case_e2e_tools() {
    local arch
    arch=$(in_root "$folder" dpkg --print-architecture)
    apt_install "/build/colour-bands_${version}_$arch.deb" xvfb xdotool x11-apps x11-utils x11-xserver-utils \
        bsdutils
    in_root "$folder" sh -ec 'cd /build/source && cmake --preset default -DCOLOUR_BANDS_BENCH=OFF &&
        cmake --build --preset default --target frame_match wm_close key_log hold_input' \
        >"$work/helpers.log" 2>&1 || { tail -n 30 "$work/helpers.log"; fail "the test helpers do not build"; }
    in_root "$folder" sh -c 'cd /build/source && scripts/sdl-flavour /usr/games/colour-bands' ||
        fail "the installed program loads no SDL 1.2"
}

# e2e CASE: tests/x11/e2e.sh's CASE in the root, on the installed program
# and the root's SDL 1.2; it passes, fails or is skipped there.
e2e() {
    local tests=/build/source/build/tests
    in_root "$folder" env COLOUR_BANDS=/usr/games/colour-bands "FRAME_MATCH=$tests/frame_match" \
        "WM_CLOSE=$tests/wm_close" "KEY_LOG=$tests/libkey_log.so" "HOLD_INPUT=$tests/hold_input" \
        bash /build/source/tests/x11/e2e.sh "$1"
    status=$?
    [ "$status" -eq 0 ] || exit "$status"
}

# The program's main cases: the exact paused frame and the keys, a
# window close, the signals, the display lost while it runs and during
# start-up, no display in its three forms, and no XDG_RUNTIME_DIR with a
# Wayland session named or none: the program's own lines alone.
case_e2e_pause_resume_escape() { e2e pause_resume_escape; }
case_e2e_shift_escape() { e2e shift_escape; }
case_e2e_hold_space() { e2e hold_space; }
case_e2e_window_close() { e2e window_close; }
case_e2e_sigterm() { e2e sigterm; }
case_e2e_sigint() { e2e sigint; }
case_e2e_sighup() { e2e sighup; }
case_e2e_server_killed() { e2e server_killed; }
case_e2e_client_killed() { e2e client_killed; }
case_e2e_server_killed_during_start() { e2e server_killed_during_start; }
case_e2e_no_display() { e2e no_display; }
case_e2e_display_without_server() { e2e display_without_server; }
case_e2e_ssh_without_x() { e2e ssh_without_x; }
case_e2e_no_runtime_dir() { e2e no_runtime_dir; }
case_e2e_no_runtime_dir_wayland_named() { e2e no_runtime_dir_wayland_named; }

# The root removed once every case has run in it, as sbuild removes its
# copy: made without root, it holds files of the user's subordinate ids,
# which only a job in a user namespace can remove (rm -rf build cannot).
# For anyone but root (tests/CMakeLists.txt).
case_root_removed() {
    root_remove "$folder" || fail "the root in $folder cannot be removed"
    [ ! -e "$folder" ] || fail "the root in $folder is still there"
}

run_case "$@"
