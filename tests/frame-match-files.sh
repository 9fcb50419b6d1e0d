#!/usr/bin/env bash
# frame_match on screenshots it cannot read: each is refused with exit
# status 2 and one line on standard error, never read past its end. One
# case a run (tests/lib/test-lib.sh):
#
#   frame-match-files.sh --list | frame-match-files.sh CASE
#
# Reads FRAME_MATCH, the checker's path.
# shellcheck disable=SC2317,SC2329 # the case_ functions are called by name, by run_case
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/test-lib.sh"

# The fields of a 640 x 480, 32-bit ZPixmap xwd header, as xwd writes
# them for a screen of Xvfb's, in their order.
fields=(header_size=100 version=7 format=2 depth=24 width=640 height=480 xoffset=0 byte_order=0
    bitmap_unit=32 bitmap_bit_order=0 bitmap_pad=32 bits_per_pixel=32 bytes_per_line=2560 visual_class=4
    red_mask=16711680 green_mask=65280 blue_mask=255 bits_per_rgb=8 colormap_entries=256 ncolors=0
    window_width=640 window_height=480 window_x=0 window_y=0 window_border=0)

# xwd_file FILE IMAGE_BYTES [FIELD=VALUE...]: a header with the given
# fields changed, followed by IMAGE_BYTES zero bytes of image.
xwd_file() {
    local file=$1 image=$2 field name value
    shift 2
    : >"$file"
    for field in "${fields[@]}"; do
        name=${field%%=*}
        value=${field#*=}
        for change; do [ "${change%%=*}" = "$name" ] && value=${change#*=}; done
        printf '%08x' "$value" | sed 's/../\\x&/g' | xargs -0 printf >>"$file"
    done
    head -c "$image" /dev/zero >>"$file"
}

full_image=$((2560 * 480))

# A black screen is read, and is no frame of the field: status 1.
case_a_good_file_is_read() {
    xwd_file "$work/black.xwd" "$full_image"
    "${FRAME_MATCH:?}" find "$work/black.xwd" 3 >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "status $status for a black screen: $(cat "$work/err")"
    "$FRAME_MATCH" same "$work/black.xwd" "$work/black.xwd" >/dev/null || fail "a file is not the same as itself"
}

# Each row: what is wrong with the file, then how it is made.
bad_files=(
    "empty|: >FILE"
    "shorter than a header|head -c 60 /dev/zero >FILE"
    "rows of no bytes|xwd_file FILE $full_image bytes_per_line=0"
    "rows shorter than 640 pixels|xwd_file FILE $full_image bytes_per_line=100"
    "641 pixels wide|xwd_file FILE $full_image width=641"
    "16 bits a pixel|xwd_file FILE $full_image bits_per_pixel=16 depth=16"
    "a header of no size|xwd_file FILE $full_image header_size=0"
    "a header past the end|xwd_file FILE $full_image header_size=4000000000"
    "colours past the end|xwd_file FILE $full_image ncolors=4294967295"
    "the image cut one byte short|xwd_file FILE $((full_image - 1))"
    "rows past the end|xwd_file FILE $full_image bytes_per_line=4294967295"
    "a PPM file cut short|printf 'P6 640 480 255\n' >FILE; head -c 1000 /dev/zero >>FILE"
    "a PPM file of another size|printf 'P6 320 240 255\n' >FILE; head -c 230400 /dev/zero >>FILE"
)

case_bad_files_are_refused() {
    local row why make file n=0 status
    for row in "${bad_files[@]}"; do
        why=${row%%|*}
        make=${row#*|}
        n=$((n + 1))
        file=$work/bad-$n
        eval "${make//FILE/\"\$file\"}" || fail "cannot make the file: $why"
        for command in "find $file 3" "same $work/bad-$n $work/bad-$n"; do
            # shellcheck disable=SC2086 # the command's words
            "${FRAME_MATCH:?}" $command >"$work/out" 2>"$work/err"
            status=$?
            [ "$status" -eq 2 ] || fail "$why: status $status from frame_match ${command%% *}, not 2"
            [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$why: not one line on standard error"
        done
        echo "$why: $(cat "$work/err")"
    done
    "$FRAME_MATCH" find "$work/no such file" 3 2>"$work/err"
    [ $? -eq 2 ] || fail "a missing file is not refused"
}

run_case "$@"
