#!/usr/bin/env bash
# The web stage in a clean root of another Debian release: the page built
# there from this clone's files with that release's Emscripten, then the
# cases of the engines named run on it with that release's browsers and
# Node.js, and the static server's cases. Where no root can be made or
# entered here (root_enterable), ends with status 77 and a last line
# "cannot run here: WHY".
#
#   tests/web/in-release-root.sh RELEASE ENGINES [CTEST_ARG...]
#
# ENGINES: chromium, firefox or webkit, or several with commas between
# (chromium,firefox). CTEST_ARGs go to ctest's web preset (-V, as
# scripts/test runs it). The root, with what the page and the cases need,
# is a tarball of its own in the cache folder (root_unpack_with in
# scripts/lib/release-root.sh), unpacked afresh into build/ for each run;
# what the runs keep (npm's packages, Emscripten's system libraries) is
# kept in the cache folder for the release's next run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/release-root.sh"

[ $# -ge 2 ] || { echo "usage: tests/web/in-release-root.sh RELEASE ENGINES [CTEST_ARG...]" >&2; exit 2; }
release=$1 engines=$2
shift 2
packages=(g++ cmake make pkg-config libsdl1.2-dev libgtest-dev emscripten nodejs npm netpbm)
for engine in ${engines//,/ }; do
    case $engine in
    chromium) packages+=(chromium) ;;
    firefox) packages+=(firefox-esr) ;;
    webkit) packages+=("webkitgtk-webdriver|webkit2gtk-driver" xvfb) ;;
    *) echo "unknown engine $engine" >&2; exit 2 ;;
    esac
done

why=$(root_enterable) || { echo "cannot run here: $why"; exit 77; }
mkdir -p "$root/build"
folder=$(mktemp -d "$root/build/root-$release.XXXXXX")
trap 'root_remove "$folder"' EXIT
root_unpack_with "$release" "$folder" "${packages[@]}"
# The clone's files as they are, committed or not.
mkdir "$folder/src"
git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && tar --null --ignore-failed-read -T - -cf -) 2>/dev/null | tar -xf - -C "$folder/src"
kept=$roots_folder/kept-$release
mkdir -p "$kept/cache" "$folder/root/.cache"
# Emscripten's system libraries, where it builds them (into
# /var/cache/emscripten, for root) rather than shipping them, built by the
# first run of each of its versions and copied in; a run that ends well
# leaves its own, a whole folder at once, for the next.
emscripten_kept=$kept/emscripten-$(dpkg-query --admindir="$folder/var/lib/dpkg" -W -f '${Version}' emscripten)
if [ -d "$emscripten_kept" ]; then
    mkdir -p "$folder/var/cache/emscripten"
    cp -a "$emscripten_kept/." "$folder/var/cache/emscripten/"
fi
keep_emscripten_libraries() {
    local new
    [ -d "$folder/var/cache/emscripten" ] || return 0
    new=$(mktemp -d "$kept/.emscripten-XXXXXX")
    cp -a "$folder/var/cache/emscripten/." "$new/" && rm -rf "$emscripten_kept" && mv -T "$new" "$emscripten_kept" ||
        rm -rf "$new"
}
# npm's registry and certificates as this machine's npm has them.
npm_settings=()
if command -v npm >/dev/null 2>&1; then
    npm_settings=(npm_config_registry="$(npm config get registry)"
        npm_config_cafile=/etc/ssl/certs/ca-certificates.crt)
fi
# The root's cache folder is the release's kept one, bound in a mount
# namespace of this run's own, left as in_root leaves its own.
propagation=$(root_propagation)
# shellcheck disable=SC2016 # expanded by the inner shells
root_as_owner unshare --mount --propagation "$propagation" -- bash -ec '
    library=$1 kept=$2 folder=$3
    shift 3
    mount --bind "$kept/cache" "$folder/root/.cache"
    . "$library"
    in_root "$folder" "$@"
' sh "$root/scripts/lib/release-root.sh" "$kept" "$folder" \
    /usr/bin/env "${npm_settings[@]}" ENGINES="${engines//,/|}" \
    /bin/bash -ec '
        cd /src
        echo "Emscripten $(emcc --version | head -n 1 | grep -o "[0-9][0-9.]*" | head -n 1)," \
            "$(chromium --version 2>/dev/null || true), Node.js $(node --version)"
        site=$(scripts/web build)
        (cd "$site" && wc -c colour-bands.js colour-bands.js.br colour-bands.wasm colour-bands.wasm.br page.js index.html)
        cmake --preset default >/dev/null
        cmake --build --preset default >/dev/null
        rm -rf build/web-site
        cp -R "$site" build/web-site
        SITE=/src/build/web-site ctest --preset web -R "^web[.](npm$|(server|$ENGINES)[._])" "$@"
    ' sh "$@"
keep_emscripten_libraries
