/*
 * Checks the colour-band field's scalar arithmetic: the fold on its own first, then the slopes a
 * step leaves behind and the levels read from them. The field's state is global, so each test that
 * steps it calls reset_field first, then sets frame_counter to one less than the step it wants,
 * because advance_animation increments before it computes. Expected values are either literals or
 * recomputed with the same formula.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "colour_band_field.hpp"
#include "field_state.hpp"

namespace {

struct Slopes {
    double rkx, gkx, bkx, rky, gky, bky;
};

Slopes current_slopes()
{
    return {red_kx, green_kx, blue_kx, red_ky, green_ky, blue_ky};
}

// Exact equality, not a tolerance: the same step number must give the same doubles, however it was
// reached.
void expect_same_slopes(const Slopes& a, const Slopes& b)
{
    EXPECT_EQ(a.rkx, b.rkx);
    EXPECT_EQ(a.gkx, b.gkx);
    EXPECT_EQ(a.bkx, b.bkx);
    EXPECT_EQ(a.rky, b.rky);
    EXPECT_EQ(a.gky, b.gky);
    EXPECT_EQ(a.bky, b.bky);
}

} // namespace

TEST(TriangleFold, FoldsWithPeriod511)
{
    // The values sit on both sides of each turn: the peak is held at 255 and 256, while zero comes
    // once a period, at 511 and 1022. The largest, 2795, is 639 * 2.5 + 479 * 2.5, and 2795 - 5 *
    // 511 = 240.
    const struct {
        int value, expected;
    } cases[] = {
        {0, 0},     {1, 1},     {254, 254}, {255, 255}, {256, 255},
        {257, 254}, {510, 1},   {511, 0},   {512, 1},   {766, 255},
        {767, 255}, {1021, 1},  {1022, 0},  {2795, 240},
    };
    for (const auto& c : cases)
        EXPECT_EQ(triangle_fold(c.value, 255), c.expected) << "value " << c.value;
}

TEST(TriangleFold, OtherPeaksKeepTheShape)
{
    // Period 2 * peak + 1: with peak 3 the wave is 0 1 2 3 3 2 1 | 0 ...
    const int expected[] = {0, 1, 2, 3, 3, 2, 1, 0, 1, 2, 3, 3, 2, 1, 0};
    for (int v = 0; v < 15; ++v)
        EXPECT_EQ(triangle_fold(v, 3), expected[v]) << "value " << v;
}

TEST(ColourBandField, FirstStepSlopes)
{
    reset_field();
    advance_animation();
    EXPECT_EQ(frame_counter, 1u);
    // The literals are rounded to six decimals, so the tolerance is half a unit of the last one.
    EXPECT_NEAR(red_kx, 1.333272, 5e-7);
    EXPECT_NEAR(green_kx, 1.312474, 5e-7);
    EXPECT_NEAR(blue_kx, 1.299987, 5e-7);
    EXPECT_NEAR(red_ky, 2.499000, 5e-7);
    EXPECT_NEAR(green_ky, 2.497223, 5e-7);
    EXPECT_NEAR(blue_ky, 2.493755, 5e-7);
}

TEST(ColourBandField, FirstStepLevels)
{
    reset_field();
    advance_animation();
    // Red at (320, 240), for example: 240 * 2.499000 + 320 * 1.333272 is about 1026.4, cut to
    // 1026, and 1026 - 2 * 511 = 4.
    const struct {
        int x, y, r, g, b;
    } cases[] = {
        {100, 50, 253, 255, 254},
        {320, 240, 4, 3, 8},
        {639, 479, 4, 10, 19},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(red_at(c.x, c.y), c.r) << c.x << "," << c.y;
        EXPECT_EQ(green_at(c.x, c.y), c.g) << c.x << "," << c.y;
        EXPECT_EQ(blue_at(c.x, c.y), c.b) << c.x << "," << c.y;
    }
}

TEST(ColourBandField, SlopesStayInRangeAndOriginStaysBlack)
{
    reset_field();
    // The last start is 296 steps short of the wrap, so its 500 steps run through zero and beyond.
    const std::uint32_t starts[] = {0u, 1000u, 123456789u, 4294967000u};
    for (std::uint32_t start : starts) {
        frame_counter = start;
        for (int i = 0; i < 500; ++i) {
            advance_animation();
            for (double k : {red_kx, green_kx, blue_kx, red_ky, green_ky, blue_ky}) {
                ASSERT_GE(k, 0.0);
                ASSERT_LE(k, 2.5);
            }
            ASSERT_EQ(red_at(0, 0), 0) << "t " << frame_counter;
            ASSERT_EQ(green_at(0, 0), 0) << "t " << frame_counter;
            ASSERT_EQ(blue_at(0, 0), 0) << "t " << frame_counter;
        }
    }
}

TEST(ColourBandField, StepAfterTheWrapIsGrey)
{
    reset_field();
    frame_counter = 4294967295u;
    advance_animation();
    EXPECT_EQ(frame_counter, 0u);
    // At t = 0 every sine is 0 and every cosine 1, both exact, so the slopes can be compared
    // without a tolerance.
    EXPECT_EQ(red_kx, 1.25);
    EXPECT_EQ(green_kx, 1.25);
    EXPECT_EQ(blue_kx, 1.25);
    EXPECT_EQ(red_ky, 2.5);
    EXPECT_EQ(green_ky, 2.5);
    EXPECT_EQ(blue_ky, 2.5);
    // 479 * 2.5 + 639 * 1.25 = 1996.25, cut to 1996; that leaves 463 modulo 511, which folds to
    // 511 - 463 = 48.
    EXPECT_EQ(red_at(639, 479), 48);
    EXPECT_EQ(green_at(639, 479), 48);
    EXPECT_EQ(blue_at(639, 479), 48);
    for (int x = 0; x < 640; x += 7)
        for (int y = 0; y < 480; y += 5) {
            ASSERT_EQ(red_at(x, y), green_at(x, y));
            ASSERT_EQ(red_at(x, y), blue_at(x, y));
        }
}

TEST(ColourBandField, CounterIsReadAsUnsigned)
{
    // t = 3000000000 is above INT32_MAX; read as signed it would be
    // -1294967296 and give other slopes.
    reset_field();
    frame_counter = 2999999999u;
    advance_animation();
    const Slopes unsigned_step = current_slopes();
    // Worked out at run time by the same C library as the program's, not
    // folded by the compiler, whose sine may differ in the last bit.
    volatile double t_at_run_time = 3000000000.0;
    const double t = t_at_run_time;
    EXPECT_EQ(unsigned_step.rkx, (std::sin(t * 0.06666666666666667) + 1.0) * 1.25);
    EXPECT_EQ(unsigned_step.bky, (std::cos(t * 0.1) + 1.0) * 1.25);
}

TEST(ColourBandField, PausedStepsChangeNothing)
{
    reset_field();
    // One below the step wanted: the call below takes step 42, whose slopes the pause must keep.
    frame_counter = 41;
    advance_animation();
    const Slopes before = current_slopes();

    animating = false;
    advance_animation();
    advance_animation();
    EXPECT_EQ(frame_counter, 42u);
    expect_same_slopes(current_slopes(), before);

    animating = true;
    advance_animation();
    EXPECT_EQ(frame_counter, 43u);
    const Slopes resumed = current_slopes();

    // The resumed step is the very step 43 an uninterrupted run takes.
    reset_field();
    frame_counter = 42;
    advance_animation();
    expect_same_slopes(current_slopes(), resumed);
}
