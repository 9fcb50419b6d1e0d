# shellcheck shell=bash
# SDL 1.2 built from Debian's libsdl1.2 source package, as the fetch
# scripts build it to keep it in the cache folder
# (scripts/lib/kept-folder.sh). Source this file after
# scripts/lib/private-apt.sh; it defines functions only.

# sdl_source_build WORK RELEASE SOURCE PATCH CFLAGS CONFIGURE_OPTION...:
# the source package SOURCE (libsdl1.2, or libsdl1.2=VERSION) of Debian's
# RELEASE, fetched through apt on a state of its own in WORK/apt, which
# checks its files against the signed index it fetched them by; unpacked
# into WORK/source, with PATCH applied where one is named; configured in
# WORK/build with CFLAGS, the options and --prefix=/sdl, built and
# installed into WORK/installed/sdl. WORK's path has no spaces: SDL's
# configure and Makefiles take none.
sdl_source_build() {
    local work=$1 release=$2 source=$3 patch=$4 cflags=$5
    shift 5
    release_source_state "$work/apt" "$release" &&
        apt_private update &&
        (cd "$work" && apt_private source --download-only "$source") &&
        dpkg-source -x "$work"/libsdl1.2_*.dsc "$work/source" &&
        { [ -z "$patch" ] || patch -p1 -d "$work/source" <"$patch"; } &&
        mkdir -p "$work/build" &&
        (cd "$work/build" &&
            "$work/source/configure" "$@" --prefix=/sdl CFLAGS="$cflags" &&
            make -j "$(nproc 2>/dev/null || echo 2)" && make install DESTDIR="$work/installed")
}
