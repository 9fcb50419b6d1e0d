# shellcheck shell=bash
# Clean roots of other Debian releases, as sbuild keeps them: each a
# tarball in the cache folder, made once by debootstrap from the package
# registry apt uses here, brought up to date at each use, and unpacked
# afresh for each job, which then runs in it by chroot. Root only. Source
# this file; it defines functions only.
#
#   root_tarball RELEASE           the up-to-date tarball of RELEASE's root
#   root_unpack RELEASE FOLDER     a fresh copy of it in FOLDER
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
    # Up to date, as sbuild-update does: the tarball made again only where
    # something changed.
    # shellcheck disable=SC2016 # expanded in the root
    in_root "$work" /bin/sh -ec '
        apt-get update -qq
        before=$(dpkg-query -W -f "\${Package} \${Version}\n" | md5sum)
        dpkg -s ca-certificates >/dev/null 2>&1 || apt-get install -qq -y ca-certificates >/dev/null
        update-ca-certificates >/dev/null 2>&1
        apt-get dist-upgrade -qq -y >/dev/null
        apt-get autoremove -qq -y >/dev/null
        apt-get clean
        [ "$before" = "$(dpkg-query -W -f "\${Package} \${Version}\n" | md5sum)" ] || : >/.changed
    ' >&2 || { rm -rf "$work"; return 1; }
    if [ -e "$work/.changed" ]; then
        rm -f "$work/.changed"
        tar -czf "$tarball.partial" -C "$work" . && mv "$tarball.partial" "$tarball" ||
            { rm -rf "$work"; return 1; }
    fi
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
