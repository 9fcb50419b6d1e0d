// The floor of drawing a frame: for every pixel, column by column, the
// SDL_MapRGB call and the 32-bit store that render_frame makes too, with
// no field worked out. Expects a 32-bit surface of at least 640 x 480
// that needs no lock.
#pragma once

#include <SDL.h>

#include "frame_renderer.hpp"

inline void draw_mapped_store_floor(SDL_Surface* surface)
{
    Uint32* const pixels = static_cast<Uint32*>(surface->pixels);
    const int stride = surface->pitch / 4;
    for (int x = 0; x < frame_width; ++x)
        for (int y = 0; y < frame_height; ++y)
            pixels[y * stride + x] = SDL_MapRGB(surface->format, x, y, x + y);
}
