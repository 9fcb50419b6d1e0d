# shellcheck shell=bash
# apt-get on a state of its own, so that fetching another architecture's
# packages or a source package changes nothing of this machine's: its own
# package lists, cache and an empty list of installed packages. Source
# this file; it defines functions only.

# private_apt_state FOLDER TYPE [ARCH]: makes FOLDER the state that
# apt_private works on, with this machine's own package sources, taken as
# TYPE: deb for binary packages, deb-src for source packages; ARCH, where
# given, is its only architecture.
private_apt_state() {
    apt_state=$1
    local type=$2
    apt_arch=${3:-}
    mkdir -p "$apt_state/lists/partial" "$apt_state/archives/partial" "$apt_state/sources.list.d"
    : >"$apt_state/status"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        sed "s/^Types:.*/Types: $type/" "$f" >"$apt_state/sources.list.d/$(basename "$f")"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n "s/^deb \(.*\)/$type \1/p" /etc/apt/sources.list >"$apt_state/sources.list"
    else
        : >"$apt_state/sources.list"
    fi
}

# apt_private ARGUMENTS...: apt-get on the state private_apt_state made.
apt_private() {
    local only_arch=()
    [ -n "$apt_arch" ] && only_arch=(-o APT::Architecture="$apt_arch" -o APT::Architectures::="$apt_arch")
    apt-get -q -o Dir::State="$apt_state" -o Dir::State::Lists="$apt_state/lists" \
        -o Dir::State::status="$apt_state/status" -o Dir::Cache="$apt_state" \
        -o Dir::Cache::archives="$apt_state/archives" -o Debug::NoLocking=true \
        -o Dir::Etc::SourceList="$apt_state/sources.list" \
        -o Dir::Etc::SourceParts="$apt_state/sources.list.d" \
        "${only_arch[@]}" -o APT::Sandbox::User=root "$@"
}

# debian_index: "REGISTRY RELEASE" of the Debian index this machine's apt
# reads packages from, as apt's own configuration names it: the first
# binary one that is neither the security archive nor a suite beside the
# release (-updates, -backports).
debian_index() {
    # shellcheck disable=SC2016 # apt's own placeholders
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(TARGET_OF)' |
        awk '$3 == "deb" && $1 ~ /^https?:/ && $1 !~ /security/ && $2 !~ /-/ { print $1, $2; exit }'
}

# debian_registry: the registry this machine's apt takes Debian from.
debian_registry() { debian_index | cut -d' ' -f1; }

# debian_release: the release this machine's apt takes from it, by the
# archive's name for it: /etc/os-release names unstable by the release
# to come (forky), which the archive serves as sid.
debian_release() { debian_index | cut -d' ' -f2; }

# release_source_state FOLDER RELEASE: makes FOLDER the state that
# apt_private works on, with RELEASE's source index alone, from the
# registry apt uses here (in $registry), checked against Debian's keys,
# which Debian's keyring package keeps for every release after it too.
release_source_state() {
    registry=$(debian_registry)
    [ -n "$registry" ] || { echo "apt names no registry for Debian here" >&2; return 1; }
    private_apt_state "$1" deb-src
    rm -f "$apt_state"/sources.list.d/*
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $registry $2 main" \
        >"$apt_state/sources.list"
}
