// Puts the colour-band field back to its start-up state, so that tests do
// not leak into each other.
#pragma once

#include "colour_band_field.hpp"

inline void reset_field()
{
    animating = true;
    frame_counter = 0;
    red_kx = green_kx = blue_kx = 0.0;
    red_ky = green_ky = blue_ky = 0.0;
}
