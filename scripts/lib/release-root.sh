# shellcheck shell=bash
# Clean roots of other Debian releases, as sbuild keeps them: each a
# tarball in the cache folder, made once by debootstrap from the package
# registry apt uses here, brought up to date at each use, and unpacked
# afresh for each job, which then runs in it by chroot. Root only. Source
# this file; it defines functions only.
#
#   root_tarball RELEASE           the up-to-date tarball of RELEASE's root
#   root_unpack RELEASE FOLDER     a fresh copy of it in FOLDER
#   root_unpack_with RELEASE FOLDER PACKAGE...
#                                  a fresh copy in FOLDER of RELEASE's root
#                                  with PACKAGEs installed, kept as a
#                                  tarball of its own
#   root_tarball_with RELEASE PACKAGE...
#                                  the up-to-date tarball of that
#   in_root FOLDER COMMAND...      COMMAND run in the root in FOLDER
. "$(dirname "${BASH_SOURCE[0]}")/cache-folder.sh"
roots_folder=$cache_folder/roots

# root_mirror: the registry this machine's apt takes Debian from.
root_mirror() {
    # shellcheck disable=SC2016 # apt's own placeholders
    apt-get indextargets --format '$(REPO_URI) $(TARGET_OF)' |
        awk '$2 == "deb" && $1 ~ /^https?:/ && $1 !~ /security/ { print $1; exit }'
}

# root_setup FOLDER RELEASE MIRROR: what every root here needs beside
# what debootstrap put in: the release's sources, apt told that an index
# older than its Valid-Until will do (unstable's, here) and that it
# fetches as root (into the cache folder's archives), and the
# certificates this machine trusts, for npm.
root_setup() {
    local folder=$1 release=$2 mirror=$3
    printf 'deb %s %s main\ndeb-src %s %s main\n' "$mirror" "$release" "$mirror" "$release" \
        >"$folder/etc/apt/sources.list"
    printf '%s\n' 'Acquire::Check-Valid-Until "false";' 'APT::Install-Recommends "false";' \
        'APT::Sandbox::User "root";' \
        >"$folder/etc/apt/apt.conf.d/90colour-bands"
    mkdir -p "$folder/usr/local/share/ca-certificates"
    if [ -d /usr/local/share/ca-certificates ]; then
        cp -R /usr/local/share/ca-certificates/. "$folder/usr/local/share/ca-certificates/"
    fi
    cp /etc/ssl/certs/ca-certificates.crt "$folder/usr/local/share/ca-certificates/machine.crt"
}

# in_root FOLDER COMMAND...: COMMAND as root in the root in FOLDER, with
# /proc, /sys, /dev, a /dev/shm and /tmp of its own, and the packages apt
# fetches kept in the cache folder for the next copy. The mounts live in
# a mount namespace of the command's own, so they go with it.
in_root() {
    local folder=$1
    shift
    local release archives
    release=$(cat "$folder/etc/colour-bands-release")
    archives=$roots_folder/archives-$release
    mkdir -p "$archives/partial"
    cp /etc/resolv.conf "$folder/etc/resolv.conf" 2>/dev/null || true
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare --mount --propagation private -- /bin/sh -ec '
        f=$1; a=$2; shift 2
        mount -t proc proc "$f/proc"
        mount --rbind /sys "$f/sys"
        mount --rbind /dev "$f/dev"
        mkdir -p "$f/dev/shm"
        mount -t tmpfs -o mode=1777 shm "$f/dev/shm"
        mount -t tmpfs -o mode=1777 tmp "$f/tmp"
        mount --bind "$a" "$f/var/cache/apt/archives"
        exec chroot "$f" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive TERM=dumb "$@"
    ' sh "$folder" "$archives" "$@"
}

# root_up_to_date FOLDER: the root in FOLDER brought up to date, as
# sbuild-update does (apt-get update and dist-upgrade), with FOLDER/.changed
# left where that changed anything.
root_up_to_date() {
    # shellcheck disable=SC2016 # expanded in the root
    in_root "$1" /bin/sh -ec '
        apt-get update -qq
        before=$(dpkg-query -W -f "\${Package} \${Version}\n" | md5sum)
        dpkg -s ca-certificates >/dev/null 2>&1 || apt-get install -qq -y ca-certificates >/dev/null
        update-ca-certificates >/dev/null 2>&1
        apt-get dist-upgrade -qq -y >/dev/null
        apt-get autoremove -qq -y >/dev/null
        apt-get clean
        [ "$before" = "$(dpkg-query -W -f "\${Package} \${Version}\n" | md5sum)" ] || : >/.changed
    ' >&2
}

# root_pack FOLDER TARBALL: the root in FOLDER made TARBALL again where
# FOLDER/.changed says it changed (gzip, or zstd for a .tar.zst).
root_pack() {
    local folder=$1 tarball=$2 compress=--gzip
    [ -e "$folder/.changed" ] || return 0
    rm -f "$folder/.changed"
    case $tarball in *.zst) compress=--use-compress-program='zstd -T0' ;; esac
    # A partial tarball of its own: another job may be making the same.
    local partial=$tarball.partial-$$
    tar "$compress" -cf "$partial" -C "$folder" . && mv "$partial" "$tarball" || { rm -f "$partial"; return 1; }
}

# root_tarball RELEASE: prints the tarball of RELEASE's root, made by
# debootstrap where there is none yet, and brought up to date (apt-get
# update and dist-upgrade) where apt finds anything new.
root_tarball() {
    local release=$1 tarball work mirror
    tarball=$roots_folder/$release.tar.gz
    mkdir -p "$roots_folder"
    work=$(mktemp -d "$roots_folder/.work-$release.XXXXXX") || return 1
    if [ -s "$tarball" ]; then
        tar -xzf "$tarball" -C "$work" || { rm -rf "$work"; return 1; }
    else
        mirror=$(root_mirror)
        [ -n "$mirror" ] || { echo "apt names no registry for Debian here" >&2; rm -rf "$work"; return 1; }
        echo "making a clean root of $release with debootstrap" >&2
        debootstrap --variant=buildd --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
            "$release" "$work" "$mirror" >"$work.log" 2>&1 ||
            { tail -n 20 "$work.log" >&2; rm -rf "$work" "$work.log"; return 1; }
        rm -f "$work.log"
        # What debootstrap fetched goes to the kept archives, not the tarball.
        mkdir -p "$roots_folder/archives-$release"
        find "$work/var/cache/apt/archives" -maxdepth 1 -name '*.deb' \
            -exec mv -t "$roots_folder/archives-$release" {} +
        echo "$release" >"$work/etc/colour-bands-release"
        root_setup "$work" "$release" "$mirror" || { rm -rf "$work"; return 1; }
        : >"$work/.changed"
    fi
    root_up_to_date "$work" && root_pack "$work" "$tarball" || { rm -rf "$work"; return 1; }
    rm -rf "$work"
    echo "$tarball"
}

# root_unpack RELEASE FOLDER: FOLDER holds a fresh, up-to-date root of
# RELEASE.
root_unpack() {
    local tarball
    tarball=$(root_tarball "$1") || return 1
    rm -rf "$2" && mkdir -p "$2" && tar -xzf "$tarball" -C "$2"
}

# root_tarball_name_with RELEASE PACKAGE...: where the tarball of
# RELEASE's root with PACKAGEs installed is kept, named by their names.
root_tarball_name_with() {
    local release=$1
    shift
    echo "$roots_folder/$release-with-$(printf '%s\n' "$@" | sort -u | sha256sum | cut -c1-12).tar.zst"
}

# root_unpack_with RELEASE FOLDER PACKAGE...: FOLDER holds a fresh,
# up-to-date root of RELEASE with PACKAGEs installed, kept as a tarball
# of its own named by the packages' names: made from the clean root's
# where there is none yet, and brought up to date like it, in FOLDER
# itself, before anything else runs there. zstd unpacks a root this large
# in a fraction of gzip's time.
root_unpack_with() {
    local release=$1 folder=$2 tarball base
    shift 2
    tarball=$(root_tarball_name_with "$release" "$@")
    rm -rf "$folder" && mkdir -p "$folder" || return 1
    if [ -s "$tarball" ]; then
        tar --use-compress-program=zstd -xf "$tarball" -C "$folder" || return 1
    else
        base=$(root_tarball "$release") && tar -xzf "$base" -C "$folder" || return 1
        echo "installing $* into a root of $release" >&2
        # shellcheck disable=SC2016 # expanded in the root
        in_root "$folder" /bin/sh -ec 'apt-get update -qq; apt-get install -qq -y "$@" >/dev/null; apt-get clean' \
            sh "$@" >&2 || return 1
        : >"$folder/.changed"
    fi
    root_up_to_date "$folder" && root_pack "$folder" "$tarball"
}

# root_tarball_with RELEASE PACKAGE...: prints the up-to-date tarball of
# RELEASE's root with PACKAGEs installed (root_unpack_with).
root_tarball_with() {
    local release=$1 work
    shift
    mkdir -p "$roots_folder"
    work=$(mktemp -d "$roots_folder/.work-$release.XXXXXX") || return 1
    root_unpack_with "$release" "$work" "$@" || { rm -rf "$work"; return 1; }
    rm -rf "$work"
    root_tarball_name_with "$release" "$@"
}
