# shellcheck shell=bash
# Clean roots of other Debian releases, as sbuild keeps them: each a
# tarball in the cache folder, made once by mmdebstrap (the buildd
# variant) from the package registry apt uses here, brought up to date at
# each use, and unpacked afresh for each job, which then runs in it by
# chroot. As anyone but root, as sbuild's unshare mode does: mmdebstrap
# makes it in its unshare mode, and every job in it, its unpacking,
# packing and removal too, runs as root of a user namespace of the
# user's own (root_as_owner). Source this file; it defines
# functions only.
#
#   root_enterable                 whether roots can be made and entered
#                                  here, saying why not in one line
#   root_tarball RELEASE           the up-to-date tarball of RELEASE's root
#   root_unpack RELEASE FOLDER     a fresh, up-to-date copy of it in FOLDER
#   in_root FOLDER COMMAND...      COMMAND run in the root in FOLDER
#   root_unpack_with RELEASE FOLDER PACKAGE...
#                                  a fresh copy in FOLDER of RELEASE's root
#                                  with PACKAGEs installed, kept as a
#                                  tarball of its own
#   root_tarball_with RELEASE PACKAGE...
#                                  the up-to-date tarball of that
#
# A root's mounts live only in a mount namespace of the job's own, and
# every process of the job in a process namespace of its own: however the
# job ends, the kernel ends what it left running and takes its mounts
# away, so that removing FOLDER removes the root's files only. One caller
# at a time makes or brings up to date the tarball of a release (a lock
# beside it); copies of different releases, or of the same one, run side
# by side. A root that could not be made or brought up to date leaves
# nothing behind: neither its folder nor a tarball. The packages apt
# fetches in a root are kept in the cache folder and handed to the next
# copy of that release (hard links where the folders share a file
# system), each copy with its own apt lock.
. "$(dirname "${BASH_SOURCE[0]}")/cache-folder.sh"
. "$(dirname "${BASH_SOURCE[0]}")/private-apt.sh"
roots_folder=$cache_folder/roots

# root_as_owner COMMAND...: COMMAND as the owner of the roots' files: as
# root, itself; as anyone else, as root of a new user namespace, the
# user's own id its root and the user's first range of subordinate ids
# (/etc/subuid, /etc/subgid, mapped by newuidmap and newgidmap) the ids
# from 1 up, the ids sbuild's unshare mode gives a root's files.
root_as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        unshare --user --map-root-user --map-auto -- "$@"
    fi
}

# root_enterable: whether roots can be made and entered here: always as
# root; for anyone else where the kernel gives the user a user namespace
# and newuidmap and newgidmap map the user's subordinate ids into it.
# Where not, says why in one line, unshare's own words in it, and
# returns 1.
root_enterable() {
    [ "$(id -u)" -ne 0 ] || return 0
    local said user
    user=$(id -un)
    said=$(unshare --user --map-root-user true 2>&1) ||
        { echo "the kernel gives $user no user namespace, which a root needs without root ($said)"; return 1; }
    said=$(unshare --user --map-root-user --map-auto true 2>&1) || {
        echo "$user's subordinate ids cannot be mapped into a user namespace, which a root needs without" \
            "root ($said; usermod --add-subuids and --add-subgids give a range, the package uidmap maps it)"
        return 1
    }
}

# root_remove FOLDER...: each FOLDER removed, with what it holds.
root_remove() {
    local path there=()
    for path; do
        [ -e "$path" ] || [ -L "$path" ] && there+=("$path")
    done
    [ ${#there[@]} -eq 0 ] || root_as_owner rm -rf -- "${there[@]}"
}

# root_setup FOLDER RELEASE MIRROR: what every root here needs beside
# what mmdebstrap put in, written again at each update: the release's
# sources; apt told that an index older than its Valid-Until will do
# (unstable's, here), that it installs no recommended packages (as
# Debian's builders do), fetches no translated descriptions, and fetches
# as root; dpkg writing without
# syncing each file (the root is thrown away, not recovered) and no
# service started in it (policy-rc.d); and the certificates this machine
# trusts, for npm.
root_setup() {
    local folder=$1 release=$2 mirror=$3
    printf 'deb %s %s main\ndeb-src %s %s main\n' "$mirror" "$release" "$mirror" "$release" \
        >"$folder/etc/apt/sources.list"
    printf '%s\n' 'Acquire::Check-Valid-Until "false";' 'Acquire::Languages "none";' \
        'APT::Install-Recommends "false";' 'APT::Sandbox::User "root";' \
        >"$folder/etc/apt/apt.conf.d/90colour-bands"
    echo force-unsafe-io >"$folder/etc/dpkg/dpkg.cfg.d/90colour-bands"
    printf '#!/bin/sh\nexit 101\n' >"$folder/usr/sbin/policy-rc.d"
    chmod 755 "$folder/usr/sbin/policy-rc.d"
    mkdir -p "$folder/usr/local/share/ca-certificates"
    if [ -d /usr/local/share/ca-certificates ]; then
        cp -R /usr/local/share/ca-certificates/. "$folder/usr/local/share/ca-certificates/"
    fi
    cp /etc/ssl/certs/ca-certificates.crt "$folder/usr/local/share/ca-certificates/machine.crt"
    echo "$release" >"$folder/etc/colour-bands-release"
}

# root_settings FOLDER: a sum of what root_setup wrote, to tell whether
# writing it again changed anything.
root_settings() {
    (cd "$1" && cat etc/apt/sources.list etc/apt/apt.conf.d/90colour-bands etc/dpkg/dpkg.cfg.d/90colour-bands \
        usr/sbin/policy-rc.d etc/colour-bands-release usr/local/share/ca-certificates/* 2>/dev/null) | md5sum
}

# root_archives RELEASE: the folder of the packages kept for RELEASE.
root_archives() { echo "$roots_folder/archives-$1"; }

# root_hand_over FROM TO [links]: the .deb files of folder FROM that
# folder TO lacks, linked into it, or else copied (with "links", none
# copied: handing them to a copy of a root is worth a link only), each
# copy under a name of its own first, so that a reader never sees half a
# package.
root_hand_over() {
    local from=$1 to=$2 deb
    for deb in "$from"/*.deb; do
        [ -f "$deb" ] && [ ! -e "$to/${deb##*/}" ] || continue
        ln "$deb" "$to/${deb##*/}" 2>/dev/null && continue
        [ "${3:-}" = links ] && return 0
        cp "$deb" "$to/.${deb##*/}.$BASHPID" && mv -f "$to/.${deb##*/}.$BASHPID" "$to/${deb##*/}" ||
            rm -f "$to/.${deb##*/}.$BASHPID"
    done
    return 0
}

# root_propagation: how unshare is to leave the mounts it copies into a
# job's namespace, so that none the job makes reaches another namespace:
# made private; or, inside a chroot (a job that makes a root in a root),
# where / is no mount point to make private, as they are, where none is
# shared, as in a root's own namespace.
root_propagation() {
    if mountpoint -q /; then
        echo private
    elif ! grep -q ' shared:' /proc/self/mountinfo; then
        echo unchanged
    else
        echo "in a chroot whose mounts are shared: a root's mounts would reach them" >&2
        return 1
    fi
}

# in_root FOLDER COMMAND...: COMMAND as root in the root in FOLDER, with
# /proc, /sys, /dev, a /dev/shm and /tmp of its own (tmpfs, whatever the
# machine's /tmp is), in a clean environment: no XDG_RUNTIME_DIR, no
# display, nothing of the caller's but the terminal's type. Its status is
# COMMAND's. The packages apt fetched meanwhile are kept for the next copy.
in_root() {
    local folder=$1
    shift
    local release status propagation
    release=$(cat "$folder/etc/colour-bands-release" 2>/dev/null)
    [ -n "$release" ] || { echo "in_root: $folder holds no root made by root_unpack" >&2; return 1; }
    propagation=$(root_propagation) || return 1
    cp /etc/resolv.conf "$folder/etc/resolv.conf" 2>/dev/null || true
    # The namespace's first process is the shell, which waits for the
    # command: the kernel ends the rest when it ends, and it ends when
    # unshare does (--kill-child), however unshare was stopped.
    # shellcheck disable=SC2016 # expanded by the inner shell
    root_as_owner unshare --mount --propagation "$propagation" --pid --fork --kill-child -- /bin/sh -ec '
        f=$1; shift
        PATH=/usr/sbin:/usr/bin:/sbin:/bin
        mount -t proc proc "$f/proc"
        mount --rbind /sys "$f/sys"
        mount --rbind /dev "$f/dev"
        mkdir -p "$f/dev/shm"
        mount -t tmpfs -o mode=1777 shm "$f/dev/shm"
        mount -t tmpfs -o mode=1777 tmp "$f/tmp"
        chroot "$f" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive TERM=dumb "$@"
    ' sh "$folder" "$@"
    status=$?
    mkdir -p "$(root_archives "$release")"
    root_hand_over "$folder/var/cache/apt/archives" "$(root_archives "$release")"
    return $status
}

# root_fetch RELEASE FOLDER TARBALL: FOLDER (new or empty) holds the root
# in TARBALL, or where there is none, one mmdebstrap makes of RELEASE
# (root_changed then set).
root_fetch() {
    local release=$1 folder=$2 tarball=$3 mirror
    if [ -s "$tarball" ]; then
        root_as_owner tar --numeric-owner -xf "$tarball" -C "$folder" ||
            { echo "the $release root: cannot unpack $tarball (remove it to make it again)" >&2; return 1; }
        return 0
    fi
    mirror=$(debian_registry)
    [ -n "$mirror" ] || { echo "the $release root: apt names no registry for Debian here" >&2; return 1; }
    local log=$roots_folder/.work-$release.log
    echo "the $release root: none kept yet, making one with mmdebstrap (a minute)" >&2
    root_made "$release" "$folder" "$mirror" >"$log" 2>&1 || {
        tail -n 20 "$log" >&2
        echo "the $release root: mmdebstrap failed (its log's end above)" >&2
        rm -f "$log"
        return 1
    }
    rm -f "$log"
    root_changed=yes
}

# root_made RELEASE FOLDER MIRROR: a root of RELEASE made by mmdebstrap
# (the buildd variant: the essential packages, apt and build-essential)
# as a tarball beside FOLDER, then unpacked into FOLDER as its files'
# owner, but for the device files, which only root can make (in_root
# binds the machine's /dev over the root's). As root in its root mode, in
# a mount namespace of its own, so that the mounts it makes in the root
# go with it however it ends; as anyone else in its unshare mode, in
# namespaces of its own. Its apt takes an index older than its
# Valid-Until, as the root's does (root_setup). Its work folder is in
# /var/tmp, which the subordinate ids it works as can reach where the
# user's home may not be, and which, unlike a tmpfs /tmp, holds a root.
# It keeps no package it fetched. (debootstrap cannot make a root in a
# folder whose path has a space.)
root_made() {
    local made=$2.mmdebstrap.tar status start
    if [ "$(id -u)" -eq 0 ]; then
        local propagation
        propagation=$(root_propagation) || return 1
        start=(unshare --mount --propagation "$propagation" -- mmdebstrap --mode=root)
    else
        start=(mmdebstrap --mode=unshare)
    fi
    TMPDIR=/var/tmp "${start[@]}" --variant=buildd --aptopt='Acquire::Check-Valid-Until "false"' \
        --keyring=/usr/share/keyrings/debian-archive-keyring.gpg "$1" "$made" "$3" &&
        root_as_owner tar --numeric-owner --exclude='./dev/*' -xf "$made" -C "$2"
    status=$?
    rm -f "$made"
    return $status
}

# root_update RELEASE FOLDER: the root in FOLDER with its settings written
# again and brought up to date, as sbuild-update does (apt-get update,
# dist-upgrade and autoclean); root_changed set where that changed
# anything.
root_update() {
    local release=$1 folder=$2 mirror before=""
    mirror=$(debian_registry)
    [ -n "$mirror" ] || { echo "the $release root: apt names no registry for Debian here" >&2; return 1; }
    # A root's top is everyone's to enter, whatever folder it was made in
    # (mktemp's are the owner's alone).
    chmod 755 "$folder"
    [ -f "$folder/etc/colour-bands-release" ] && before=$(root_settings "$folder")
    root_setup "$folder" "$release" "$mirror" ||
        { echo "the $release root: cannot write its settings" >&2; return 1; }
    [ "$before" = "$(root_settings "$folder")" ] || root_changed=yes
    mkdir -p "$(root_archives "$release")"
    root_hand_over "$(root_archives "$release")" "$folder/var/cache/apt/archives" links
    local linked
    linked=$(root_linked_kept "$release" "$folder")
    # shellcheck disable=SC2016 # expanded in the root
    in_root "$folder" /bin/sh -ec '
        packages() { dpkg-query -W -f "\${Package} \${Version}\n" | md5sum; }
        apt-get update -qq || { echo "apt-get update failed" >&2; exit 1; }
        before=$(packages)
        dpkg -s ca-certificates >/dev/null 2>&1 || apt-get install -qq -y ca-certificates >/dev/null
        update-ca-certificates >/dev/null 2>&1
        apt-get dist-upgrade -qq -y >/dev/null || { echo "apt-get dist-upgrade failed" >&2; exit 1; }
        apt-get autoremove -qq -y >/dev/null
        apt-get autoclean -qq >/dev/null
        [ "$before" = "$(packages)" ] || echo changed >/.colour-bands-changed
    ' >&2 || { echo "the $release root: cannot bring it up to date (apt's lines above)" >&2; return 1; }
    [ -e "$folder/.colour-bands-changed" ] && root_changed=yes
    rm -f "$folder/.colour-bands-changed"
    root_prune_kept "$release" "$folder" "$linked"
    return 0
}

# root_linked_kept RELEASE FOLDER: the names of the kept packages of
# RELEASE that the root in FOLDER holds as links to them, a line each.
root_linked_kept() {
    local kept deb
    kept=$(root_archives "$1")
    for deb in "$kept"/*.deb; do
        [ "$deb" -ef "$2/var/cache/apt/archives/${deb##*/}" ] && echo "${deb##*/}"
    done
    return 0
}

# root_prune_kept RELEASE FOLDER NAMES: of the kept packages NAMES (a
# line each) that the root in FOLDER held as links, those that apt-get
# autoclean has taken out of it since, as no longer in the release,
# removed from the kept ones too, so that they do not pile up from one
# update to the next.
root_prune_kept() {
    local kept name
    kept=$(root_archives "$1")
    while read -r name; do
        [ -n "$name" ] && [ ! -e "$2/var/cache/apt/archives/$name" ] && rm -f "$kept/$name"
    done <<<"$3"
    return 0
}

# root_pack RELEASE FOLDER TARBALL: TARBALL made again from the root in
# FOLDER where root_changed says it changed: gzip -1 for a .tar.gz, zstd
# for a .tar.zst, both fast, as a root is unpacked far more often than
# made; the packages (kept beside) and apt's caches (made again by the
# next update) left out.
root_pack() {
    local release=$1 folder=$2 tarball=$3 compress='gzip -1'
    [ -n "$root_changed" ] || return 0
    echo "the $release root: changed, ${tarball##*/} made again" >&2
    case $tarball in *.zst) compress='zstd -T0 -q' ;; esac
    root_as_owner tar --numeric-owner --exclude='./var/cache/apt/archives/*.deb' \
        --exclude='./var/cache/apt/*.bin' -I "$compress" -cf "$tarball.partial" -C "$folder" . &&
        mv "$tarball.partial" "$tarball" ||
        { rm -f "$tarball.partial"; echo "the $release root: cannot write $tarball" >&2; return 1; }
}

# root_fresh RELEASE FOLDER: FOLDER (new or empty) holds an up-to-date
# root of RELEASE, from its tarball or else from mmdebstrap, and the
# tarball is made again where that changed anything. The caller holds
# RELEASE's lock.
root_fresh() {
    local tarball=$roots_folder/$1.tar.gz
    root_changed=""
    root_fetch "$1" "$2" "$tarball" && root_update "$1" "$2" && root_pack "$1" "$2" "$tarball"
}

# root_tarball_name_with RELEASE PACKAGE...: where the tarball of
# RELEASE's root with PACKAGEs installed is kept, named by their names.
root_tarball_name_with() { echo "$roots_folder/$(root_lock_name_with "$@").tar.zst"; }

# root_lock_name_with RELEASE PACKAGE...: the name of that tarball's lock.
root_lock_name_with() {
    local release=$1
    shift
    echo "$release-with-$(printf '%s\n' "$@" | sort -u | sha256sum | cut -c1-12)"
}

# root_apt_names FOLDER PACKAGE...: each PACKAGE, a line each, where it is
# "A|B" the first of those names that FOLDER's apt can install (a package
# renamed between releases), else the last.
root_apt_names() {
    local folder=$1 package name candidate
    shift
    for package; do
        for name in ${package//|/ }; do
            candidate=$(in_root "$folder" apt-cache policy "$name" 2>/dev/null | sed -n 's/^ *Candidate: //p')
            case $candidate in "" | "(none)") ;; *) break ;; esac
        done
        echo "$name"
    done
}

# root_fresh_with RELEASE FOLDER PACKAGE...: FOLDER (new or empty) holds
# an up-to-date root of RELEASE with PACKAGEs installed ("A|B" either),
# from its own tarball, or else from the clean root's with them
# installed; its tarball made again where that changed anything. The
# caller holds its lock.
root_fresh_with() {
    local release=$1 folder=$2 tarball
    shift 2
    tarball=$(root_tarball_name_with "$release" "$@")
    root_changed=""
    if [ -s "$tarball" ]; then
        root_fetch "$release" "$folder" "$tarball" && root_update "$release" "$folder" || return 1
    else
        root_locked "$release" root_fresh "$release" "$folder" || return 1
        echo "the $release root: installing $* into a copy, kept as a tarball of its own" >&2
        local names
        mapfile -t names < <(root_apt_names "$folder" "$@")
        in_root "$folder" apt-get install -qq -y "${names[@]}" >/dev/null ||
            { echo "the $release root: apt-get cannot install $*" >&2; return 1; }
        root_changed=yes
    fi
    root_pack "$release" "$folder" "$tarball"
}

# root_locked NAME COMMAND...: COMMAND run holding the lock of NAME's
# tarball (a release's, or a release's with packages), with what a caller
# killed while holding it left behind removed first.
root_locked() {
    local name=$1 lock
    shift
    root_makeable "$name" || return 1
    mkdir -p "$roots_folder" || return 1
    exec {lock}>"$roots_folder/.$name.lock"
    flock "$lock" || { exec {lock}>&-; return 1; }
    root_remove "$roots_folder/.work-$name".*
    "$@"
    local status=$?
    exec {lock}>&-
    return $status
}

# root_makeable NAME: whether the root of NAME's tarball can be made and
# entered here, saying why not (root_enterable).
root_makeable() {
    local why
    why=$(root_enterable) || { echo "the ${1%%-with-*} root: $why" >&2; return 1; }
}

# root_folder_fits FOLDER: whether a root can be made in FOLDER, saying
# why not.
root_folder_fits() {
    case $1 in
    "" | /) echo "release-root.sh: '$1' is no folder for a root" >&2; return 1 ;;
    esac
    # A tmpfs /tmp is often mounted so: nothing in the root could run.
    if findmnt -n -o OPTIONS --target "$1" | tr ',' '\n' | grep -qx noexec; then
        echo "release-root.sh: $1 is on a file system mounted noexec, where a root cannot run" >&2
        return 1
    fi
}

# root_made_in FOLDER NAME COMMAND ARGUMENT...: FOLDER made afresh and
# empty, then filled by COMMAND ARGUMENT... holding NAME's lock; where
# that fails, FOLDER is not there at all. In a subshell of its own, for
# its clean-up.
root_made_in() (
    folder=$1 name=$2 made=""
    shift 2
    trap '[ -n "$made" ] || root_remove "$folder"' EXIT
    trap 'exit 1' INT TERM HUP
    root_makeable "$name" && root_remove "$folder" && mkdir -p "$folder" && root_folder_fits "$folder" || exit 1
    root_locked "$name" "$@" || exit 1
    made=yes
)

# root_unpack RELEASE FOLDER: FOLDER holds a fresh, up-to-date root of
# RELEASE, or, where it could not be made, is not there at all.
root_unpack() { root_made_in "$2" "$1" root_fresh "$1" "$2"; }

# root_unpack_with RELEASE FOLDER PACKAGE...: FOLDER holds a fresh,
# up-to-date root of RELEASE with PACKAGEs installed, kept as a tarball of
# its own named by the packages' names (zstd unpacks a root this large in
# a fraction of gzip's time); or, where it could not be made, is not
# there at all.
root_unpack_with() {
    local release=$1 folder=$2
    shift 2
    root_made_in "$folder" "$(root_lock_name_with "$release" "$@")" root_fresh_with "$release" "$folder" "$@"
}

# root_in_work NAME COMMAND RELEASE ARGUMENT...: COMMAND RELEASE FOLDER
# ARGUMENT..., FOLDER a new work folder in the roots folder, named after
# NAME's lock, which the caller holds, and kept in root_work for its
# clean-up: the lock's holder removes those a killed caller left.
root_in_work() {
    local name=$1 command=$2 release=$3
    shift 3
    root_work=$(mktemp -d "$roots_folder/.work-$name.XXXXXX") && "$command" "$release" "$root_work" "$@"
}

# root_tarball RELEASE: prints the tarball of RELEASE's root, made by
# mmdebstrap where there is none yet, and brought up to date where apt
# finds anything new. In a subshell of its own, for its clean-up.
root_tarball() (
    release=$1 root_work=""
    trap '[ -z "$root_work" ] || root_remove "$root_work"' EXIT
    trap 'exit 1' INT TERM HUP
    root_locked "$release" root_in_work "$release" root_fresh "$release" || exit 1
    echo "$roots_folder/$release.tar.gz"
)

# root_tarball_with RELEASE PACKAGE...: prints the up-to-date tarball of
# RELEASE's root with PACKAGEs installed (root_unpack_with).
root_tarball_with() (
    release=$1 root_work=""
    shift
    trap '[ -z "$root_work" ] || root_remove "$root_work"' EXIT
    trap 'exit 1' INT TERM HUP
    name=$(root_lock_name_with "$release" "$@")
    root_locked "$name" root_in_work "$name" root_fresh_with "$release" "$@" || exit 1
    root_tarball_name_with "$release" "$@"
)
