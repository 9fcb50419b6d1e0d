#!/usr/bin/env bash
# Checks what scripts/package all made in FOLDER: the checksums, the web
# page's archive, and a plain CMake build from the source archive; one
# case a run (tests/lib/test-lib.sh):
#
#   check-release.sh --list | check-release.sh CASE FOLDER
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/tests/lib/test-lib.sh"
. "$root/scripts/lib/project-version.sh"

before_case() {
    folder=$(cd "${1:?usage: check-release.sh CASE FOLDER}" && pwd) || fail "no folder $1"
}

# SHA256SUMS covers every artefact, and every one matches.
case_checksums() {
    (cd "$folder" && sha256sum --check --strict SHA256SUMS) || fail "SHA256SUMS does not check"
    for f in "$folder"/*; do
        [ "${f##*/}" = SHA256SUMS ] && continue
        grep -q "  ${f##*/}\$" "$folder/SHA256SUMS" || fail "SHA256SUMS leaves out ${f##*/}"
    done
}

# What a static host serves, in one folder, every file the page needs.
case_web_archive() {
    archive=$folder/colour-bands-$version-web.tar.gz
    listing=$(tar -tzvf "$archive") || fail "cannot read $archive"
    echo "$listing"
    for f in index.html page.js colour-bands.js colour-bands.wasm colour-bands.png; do
        grep -q " colour-bands-$version-web/$f\$" <<<"$listing" || fail "the web archive has no $f"
    done
    grep -qv ' 0/0 ' <<<"$listing" && fail "the web archive has files not owned by root"
}

# The committed tree, no build output, and a plain CMake build from it.
case_source_archive_builds() {
    archive=$folder/colour-bands-$version.tar.gz
    tar -xzf "$archive" -C "$work" || fail "cannot unpack $archive"
    source=$work/colour-bands-$version
    [ -f "$source/CMakeLists.txt" ] || fail "the source archive has no colour-bands-$version/CMakeLists.txt"
    tar -tzf "$archive" | grep -E '/(build[^/]*|node_modules)/' && fail "the source archive holds build output"
    grep -qx '[0-9]*' "$source/packaging/source-date" || fail "the source archive does not carry its commit's time"
    cmake -S "$source" -B "$work/build" -DBUILD_TESTING=OFF -DCOLOUR_BANDS_BENCH=OFF >"$work/log" 2>&1 &&
        cmake --build "$work/build" -j 4 >>"$work/log" 2>&1 || { cat "$work/log"; fail "the plain build failed"; }
    [ -x "$work/build/colour-bands" ] || fail "the plain build made no program"
    echo "a plain CMake build from the source archive made colour-bands"
}

run_case "$@"
