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
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

const int column_block = 16;

typedef double four_doubles __attribute__((vector_size(4 * sizeof(double))));
typedef std::int32_t four_ints __attribute__((vector_size(4 * sizeof(std::int32_t))));
typedef std::int16_t eight_shorts __attribute__((vector_size(8 * sizeof(std::int16_t))));

// Vectors go by reference: by value, a 32-byte vector would pass
// differently in the baseline and the AVX build of the same caller.

// Four level sums, truncated toward zero.
static inline void truncate_sums(const four_doubles& sums, four_ints& truncated)
{
#if defined(__wasm_simd128__)
    // WebAssembly truncates two doubles an instruction, where the
    // compiler's own conversion takes each lane alone; saturating, which
    // changes nothing over the sums' range.
    v128_t low, high;
    std::memcpy(&low, &sums, sizeof low);
    std::memcpy(&high, reinterpret_cast<const char*>(&sums) + sizeof low, sizeof high);
    const v128_t both = wasm_i32x4_shuffle(wasm_i32x4_trunc_sat_f64x2_zero(low),
                                           wasm_i32x4_trunc_sat_f64x2_zero(high), 0, 1, 4, 5);
    std::memcpy(&truncated, &both, sizeof truncated);
#else
    truncated = __builtin_convertvector(sums, four_ints);
#endif
}

// Eight truncated sums, 0 to 2795, in 16-bit lanes: the first four from
// low, the others from high.
static inline void narrow_sums(const four_ints& low, const four_ints& high, eight_shorts& narrow)
{
#if defined(__SSE2__)
    // x86's saturating pack, exact over that range: one instruction, where
    // the compilers' own conversion takes several.
    narrow = (eight_shorts)_mm_packs_epi32((__m128i)low, (__m128i)high);
#elif defined(__wasm_simd128__)
    // WebAssembly's saturating narrow, likewise.
    narrow = (eight_shorts)wasm_i16x8_narrow_i32x4((v128_t)low, (v128_t)high);
#else
    for (int i = 0; i < 4; ++i) {
        narrow[i] = static_cast<std::int16_t>(low[i]);
        narrow[i + 4] = static_cast<std::int16_t>(high[i]);
    }
#endif
}

// Every lane v becomes triangle_fold(v, 255), in 16-bit lanes, with no
// multiply. Expects 0 <= v <= 2795, the most a level sum can reach on a
// 640 x 480 frame with slopes up to 2.5.
static inline void fold_sums(const eight_shorts& v, eight_shorts& levels)
{
    // 512 leaves 1 modulo 511, so r is v modulo 511, give or take one 511.
    const eight_shorts r = (v >> 9) + (v & 511);
    // The fold of r, negated where r is 511 or more (then r - 511 <= 5).
    const eight_shorts mirrored = 511 - r;
    const eight_shorts folded = r < mirrored ? r : mirrored;
    levels = folded < 0 ? -folded : folded;
}

// levels[i] = triangle_fold(trunc(y_times_ky[i] + x_times_kx), 255) for
// the sixteen rows i of a block, given each row's y * ky and the column's
// x * kx (the same product for every row): the sums four rows at a time,
// folded eight at a time, in 128-bit registers, which every build has.
static inline void channel_levels(const double* y_times_ky, double x_times_kx, std::uint16_t* levels)
{
    four_ints sums[4];
    for (int i = 0; i < 4; ++i) {
        four_doubles products;
        std::memcpy(&products, y_times_ky + 4 * i, sizeof products);
        truncate_sums(products + x_times_kx, sums[i]);
    }
    for (int half = 0; half < 2; ++half) {
        eight_shorts narrow, folded;
        narrow_sums(sums[2 * half], sums[2 * half + 1], narrow);
        fold_sums(narrow, folded);
        std::memcpy(levels + 8 * half, &folded, sizeof folded);
    }
}
