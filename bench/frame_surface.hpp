// The surface the benchmarks draw into: 640 x 480, 32 bits, in memory,
// needing no lock, with SDL's video subsystem started first, since
// render_frame's SDL_Flip needs one (with the dummy driver, which
// scripts/bench asks for, it does nothing for a surface that is not the
// screen). Returns null, with SDL_GetError saying why, where either fails.
#pragma once

#include <SDL.h>

#include "frame_renderer.hpp"

inline SDL_Surface* open_frame_surface()
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return nullptr;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, frame_width, frame_height, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
}
