// The colour-band field: three straight-band triangle waves whose slopes
// swing with the step counter. Pure arithmetic, no SDL.
#pragma once

#include <cstdint>

// Animation state. One instance for the whole process.
extern bool animating;               // false: steps are skipped, the picture stands still
extern std::uint32_t frame_counter;  // steps taken so far; wraps from 2^32-1 to 0
extern double red_kx, green_kx, blue_kx;  // x slopes, each in [0, 2.5] after a step
extern double red_ky, green_ky, blue_ky;  // y slopes, each in [0, 2.5] after a step

// One animation step when animating: bumps frame_counter and recomputes
// the six slopes from it. Does nothing while paused.
void advance_animation();

// Triangle wave of period 2*peak + 1: 0, 1, ..., peak, peak, ..., 1, 0, ...
// Expects value >= 0.
int triangle_fold(int value, int peak);

// Level 0..255 of one channel at column x, row y, from the current slopes.
// Expects 0 <= x <= 639 and 0 <= y <= 479.
int red_at(int x, int y);
int green_at(int x, int y);
int blue_at(int x, int y);
