#!/usr/bin/env bash
# Checks that the same sources give the same bytes: clones this checkout's
# last commit into another folder, one whose path has spaces, its files
# dated a day before that commit (as a checkout's are that was made
# before the last commits came), and makes what "scripts/package KIND"
# makes there, later and in another time zone, then compares each file it made with the file of that name in FOLDER,
# made from this checkout.
#
#   same-bytes.sh KIND FOLDER
#
# Exit 0 is a pass, 1 a failure, 77 a skip: a checkout whose tracked files
# differ from its last commit cannot be compared with a clone of it.
set -u
kind=${1:?usage: same-bytes.sh KIND FOLDER}
folder=$(cd "${2:?usage: same-bytes.sh KIND FOLDER}" && pwd) || exit 1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/tests/lib/test-lib.sh"

[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] ||
    skip "the checkout has uncommitted changes, which a clone would not have"
begin_test

clone="$work/a folder with spaces/colour-bands clone"
git clone --quiet "$root" "$clone" || fail "cannot clone $root"
a_day_before=$(($(git -C "$clone" log -1 --format=%ct) - 86400))
(cd "$clone" && git ls-files -z | xargs -0 touch -h -d "@$a_day_before") || fail "cannot date the clone's files"
TZ=Pacific/Kiritimati bash "$clone/scripts/package" "$kind" "$work/again" >"$work/made" 2>"$work/log" ||
    { tail -n 20 "$work/log"; fail "scripts/package $kind failed in the clone"; }
[ -s "$work/made" ] || fail "scripts/package $kind named nothing it made"
while read -r made; do
    name=${made##*/}
    [ -f "$folder/$name" ] || fail "$name was made in the clone, but is not in $folder"
    cmp "$folder/$name" "$made" || fail "$name differs between the two builds"
    echo "same bytes: $name"
done <"$work/made"
echo "PASS: the same bytes from a clone in a folder with spaces, its files older, later, in another time zone"
