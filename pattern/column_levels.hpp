// The levels of one channel at sixteen neighbouring rows of one column,
// computed together in vector registers. Each lane does exactly what
// red_at, green_at and blue_at do for its pixel: the double products
// y * ky and x * kx, each rounded on its own, their sum, truncation toward
// zero and the fold of period 511. Only the arrangement differs, so the
// levels are bit for bit the same.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const int column_block = 16;

// Vectors go by reference: by value, a 32-byte vector would pass
// differently in the baseline and the AVX build of the same caller.

// Every lane v becomes triangle_fold(v, 255), in 16-bit lanes, with no
// multiply. Expects 0 <= v <= 2795, the most a level sum can reach on a
// 640 x 480 frame with slopes up to 2.5.
template <typename shorts>
static inline void fold_sums(const shorts& v, shorts& levels)
{
    // 512 leaves 1 modulo 511, so r is v modulo 511, give or take one 511.
    const shorts r = (v >> 9) + (v & 511);
    // The fold of r, negated where r is 511 or more (then r - 511 <= 5).
    const shorts mirrored = 511 - r;
    const shorts folded = r < mirrored ? r : mirrored;
    levels = folded < 0 ? -folded : folded;
}

#if defined(__SSE2__)
typedef double four_doubles __attribute__((vector_size(4 * sizeof(double))));
typedef std::int32_t four_ints __attribute__((vector_size(4 * sizeof(std::int32_t))));
typedef std::int16_t eight_shorts __attribute__((vector_size(8 * sizeof(std::int16_t))));
#else
typedef double block_of_doubles __attribute__((vector_size(column_block * sizeof(double))));
typedef std::int32_t block_of_ints __attribute__((vector_size(column_block * sizeof(std::int32_t))));
typedef std::int16_t block_of_shorts __attribute__((vector_size(column_block * sizeof(std::int16_t))));
#endif

// levels[i] = triangle_fold(trunc(y_times_ky[i] + x_times_kx), 255) for
// the sixteen rows i of a block, given each row's y * ky and the column's
// x * kx (the same product for every row).
static inline void channel_levels(const double* y_times_ky, double x_times_kx, std::uint16_t* levels)
{
#if defined(__SSE2__)
    // x86: the sums four rows at a time, narrowed to 16 bits eight at a
    // time by the saturating pack (exact over 0..2795), one instruction
    // where the compilers' own conversion takes several; each eight then
    // folded in a 128-bit register, which both x86 builds have.
    four_ints sums[4];
    for (int i = 0; i < 4; ++i) {
        four_doubles products;
        std::memcpy(&products, y_times_ky + 4 * i, sizeof products);
        sums[i] = __builtin_convertvector(products + x_times_kx, four_ints);
    }
    for (int half = 0; half < 2; ++half) {
        const eight_shorts narrow =
            (eight_shorts)_mm_packs_epi32((__m128i)sums[2 * half], (__m128i)sums[2 * half + 1]);
        eight_shorts folded;
        fold_sums(narrow, folded);
        std::memcpy(levels + 8 * half, &folded, sizeof folded);
    }
#else
    block_of_doubles products;
    std::memcpy(&products, y_times_ky, sizeof products);
    const block_of_ints sums = __builtin_convertvector(products + x_times_kx, block_of_ints);
    // The sums fit in 16 bits, and so twice as many fold in a register.
    const block_of_shorts narrow = __builtin_convertvector(sums, block_of_shorts);
    block_of_shorts folded;
    fold_sums(narrow, folded);
    std::memcpy(levels, &folded, sizeof folded);
#endif
}
