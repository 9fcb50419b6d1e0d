// The channel levels of eight neighbouring rows of one column, computed
// together in vector registers. Each lane does exactly what red_at,
// green_at and blue_at do for its pixel: the double products y * ky and
// x * kx, each rounded on its own, their sum, truncation toward zero and
// the fold of period 511. Only the arrangement differs, so the levels are
// bit for bit the same.
#pragma once

#include "colour_band_field.hpp"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const int column_block = 8;

typedef double block_as_doubles __attribute__((vector_size(column_block * sizeof(double))));
typedef int block_as_ints __attribute__((vector_size(column_block * sizeof(int))));

// Vectors go by reference: by value, a 32-byte vector would pass
// differently in the baseline and the AVX build of the same caller.

// The level sums of one channel at rows y..y+7 of a column, truncated
// toward zero, given that column's x * kx (the same product for every
// row) and the rows' y as doubles.
static inline void channel_sums(double x_times_kx, double ky, const block_as_doubles& rows,
                                block_as_ints& sums)
{
    sums = __builtin_convertvector(rows * ky + x_times_kx, block_as_ints);
}

// The eight sums folded in 32-bit lanes, written to levels: every lane v
// becomes triangle_fold(v, 255). Expects 0 <= v <= 2795, the most a level
// sum can reach on a 640 x 480 frame with slopes up to 2.5; over that
// range v / 511 is (v * 8209) >> 22.
static inline void fold_sums_wide(const block_as_ints& sums, int* levels)
{
    const block_as_ints q = (sums * 8209) >> 22;
    const block_as_ints r = sums - ((q << 9) - q);
    const block_as_ints mirrored = 511 - r;
    const block_as_ints folded = r < mirrored ? r : mirrored;
    std::memcpy(levels, &folded, sizeof folded);
}

#if defined(__SSE2__)
// The eight sums folded in 16-bit lanes, written to levels; x86-64 only.
// The sums fit in 16 bits, and the baseline x86-64 vector unit has 16-bit
// multiplies and minimums but no 32-bit ones. Over 0 <= v <= 2795, v / 511
// is the high half of (16 v) * 32833, shifted right by 12.
static inline void fold_sums_narrow(const block_as_ints& sums, int* levels)
{
    __m128i low, high;
    std::memcpy(&low, &sums, sizeof low);
    std::memcpy(&high, reinterpret_cast<const char*>(&sums) + sizeof low, sizeof high);
    const __m128i v = _mm_packs_epi32(low, high);
    const __m128i v_times_16 = _mm_slli_epi16(v, 4);
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(v_times_16, _mm_set1_epi16(static_cast<short>(32833))), 12);
    const __m128i r = _mm_sub_epi16(v, _mm_mullo_epi16(q, _mm_set1_epi16(511)));
    const __m128i folded = _mm_min_epi16(r, _mm_sub_epi16(_mm_set1_epi16(511), r));
    const __m128i low_levels = _mm_unpacklo_epi16(folded, _mm_setzero_si128());
    const __m128i high_levels = _mm_unpackhi_epi16(folded, _mm_setzero_si128());
    std::memcpy(levels, &low_levels, sizeof low_levels);
    std::memcpy(levels + column_block / 2, &high_levels, sizeof high_levels);
}
#endif
