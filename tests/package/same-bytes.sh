#!/usr/bin/env bash
# Checks that the same sources give the same bytes: makes what
# "scripts/package KIND" makes again, from a copy of the source tree in
# another folder, later and in another time zone, and compares each file
# it made with the file of that name in FOLDER, made from this tree.
#
#   same-bytes.sh KIND FOLDER
#
# The copy is not a git checkout, so it is given this tree's
# SOURCE_DATE_EPOCH, as a source archive of this commit would carry it.
# Exit 0 is a pass, 1 a failure.
set -u
kind=${1:?usage: same-bytes.sh KIND FOLDER}
folder=$(cd "${2:?usage: same-bytes.sh KIND FOLDER}" && pwd) || exit 1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
. "$root/scripts/lib/source-date.sh"

# The tree as it stands, committed or not, without what git ignores.
copy=$work/elsewhere/colour-bands-copy
mkdir -p "$copy"
git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$copy" ||
    fail "cannot copy the source tree"

TZ=Pacific/Kiritimati bash "$copy/scripts/package" $kind "$work/again" >"$work/made" 2>"$work/log" ||
    { tail -n 20 "$work/log"; fail "scripts/package $kind failed in the copy"; }
[ -s "$work/made" ] || fail "scripts/package $kind named nothing it made"
while read -r made; do
    name=${made##*/}
    [ -f "$folder/$name" ] || fail "$name was made in the copy, but is not in $folder"
    cmp "$folder/$name" "$made" || fail "$name differs between the two builds"
    echo "same bytes: $name"
done <"$work/made"
echo "PASS: same bytes from another folder, at another time, in another time zone"
