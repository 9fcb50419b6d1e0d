// The channel levels of eight neighbouring rows of one column, computed
// together in vector registers. Each lane does exactly what red_at,
// green_at and blue_at do for its pixel: the double products y * ky and
// x * kx, each rounded on its own, their sum, truncation toward zero and
// the fold of period 511. Only the arrangement differs, so the levels are
// bit for bit the same.
#pragma once

#include "colour_band_field.hpp"

const int column_block = 8;

typedef double block_as_doubles __attribute__((vector_size(column_block * sizeof(double))));
typedef int block_as_ints __attribute__((vector_size(column_block * sizeof(int))));

// Vectors go by reference: by value, a 32-byte vector would pass
// differently in the baseline and the AVX build of the same caller.

// Replaces every lane v by triangle_fold(v, 255). Expects 0 <= v <= 2795,
// the most a level sum can reach on a 640 x 480 frame with slopes up to
// 2.5; over that range v / 511 is (v * 8209) >> 22.
static inline void fold_block(block_as_ints& v)
{
    const block_as_ints q = (v * 8209) >> 22;
    const block_as_ints r = v - ((q << 9) - q);
    const block_as_ints mirrored = 511 - r;
    v = r < mirrored ? r : mirrored;
}

// Levels of one channel at rows y..y+7 of a column, given that column's
// x * kx (the same product for every row) and the rows' y as doubles.
static inline void channel_block(double x_times_kx, double ky, const block_as_doubles& rows,
                                 block_as_ints& levels)
{
    levels = __builtin_convertvector(rows * ky + x_times_kx, block_as_ints);
    fold_block(levels);
}
