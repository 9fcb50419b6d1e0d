# shellcheck shell=bash
# SOURCE_DATE_EPOCH: the time every artefact takes for its files, so that
# the same sources give the same bytes whenever and wherever they are
# built. Source this file; it sets and exports the variable unless the
# caller has: the time of the last commit; in a source archive, which is
# no git checkout, the same time, which git wrote into
# packaging/source-date when it made the archive; failing both, the date
# of the newest entry in packaging/changelog.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    _source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    if [ "$(git -C "$_source_root" rev-parse --show-toplevel 2>/dev/null)" = "$_source_root" ]; then
        SOURCE_DATE_EPOCH=$(git -C "$_source_root" log -1 --format=%ct)
    elif grep -qx '[0-9]*' "$_source_root/packaging/source-date" 2>/dev/null; then
        SOURCE_DATE_EPOCH=$(cat "$_source_root/packaging/source-date")
    else
        SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p' "$_source_root/packaging/changelog" | head -n 1)" +%s)
    fi
    unset _source_root
fi
export SOURCE_DATE_EPOCH
