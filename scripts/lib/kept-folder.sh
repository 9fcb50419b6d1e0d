# shellcheck shell=bash
# A folder made once and then kept, as the fetch scripts keep what they
# fetch and build, in the clone's build/ or the user's cache folder: it
# is complete when its stamp, FOLDER/.complete, holds the key of what it
# was made from; it is made by one caller at a time; and it is put in
# place whole, so that a make that fails or is cut short leaves nothing
# that looks complete. Source this file; it defines functions only.

# kept_key FILE...: the key of a folder made by the recipe in FILE...
# with what the standard input names (the tools it is made with, their
# versions): 16 hex digits. This file is part of every recipe.
kept_key() { cat "${BASH_SOURCE[0]}" "$@" - | sha256sum | cut -c1-16; }

# kept_folder FOLDER KEY MAKE...: FOLDER, made from KEY. It is left as
# it is where its stamp holds KEY; else the command MAKE... fills the
# new, empty folder named after it, FOLDER.partial, which is then
# stamped and moved into place. Under the lock FOLDER.lock, held until
# the caller ends: a second caller waits for the first, then takes what
# it made. MAKE runs under the caller's set -e; where it fails,
# FOLDER.partial stays for its log.
kept_folder() {
    # Named apart from the caller's own, which MAKE may read.
    local kept_at=$1 kept_stamp=$2 kept_lock
    shift 2
    kept_complete "$kept_at" "$kept_stamp" && return 0
    mkdir -p "${kept_at%/*}"
    exec {kept_lock}>"$kept_at.lock"
    flock "$kept_lock"
    kept_complete "$kept_at" "$kept_stamp" && return 0
    rm -rf "$kept_at" "$kept_at.partial"
    mkdir "$kept_at.partial"
    "$@" "$kept_at.partial"
    echo "$kept_stamp" >"$kept_at.partial/.complete"
    mv "$kept_at.partial" "$kept_at"
}

# kept_complete FOLDER KEY: whether FOLDER's stamp holds KEY.
kept_complete() { [ "$(cat "$1/.complete" 2>/dev/null)" = "$2" ]; }

# kept_copy PREFIX CACHE KEY BUILD: PREFIX (kept_folder), a copy of
# CACHE/sdl, which the function BUILD makes (kept_folder CACHE KEY BUILD)
# where no caller has yet: built once for every clone on the machine,
# and copied, not linked, so that each clone takes it from its own
# folder, whatever happens to the cache later.
kept_copy() { kept_folder "$1" "$3" kept_copy_of "$2" "$3" "$4"; }
kept_copy_of() {
    kept_folder "$1" "$2" "$3"
    cp -R "$1/sdl/." "$4"
}
