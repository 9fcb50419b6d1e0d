// Draws the colour-band field into an SDL surface, one whole frame at a time.
#pragma once

#include <SDL.h>

// Frame size in pixels. The loops use these, not the surface's w and h.
const int frame_width = 640;
const int frame_height = 480;

// Locks the screen if SDL needs it, takes one animation step, writes all
// 640 x 480 pixels column by column, unlocks and flips. If the lock fails
// the whole frame is skipped: no step, no writes, no unlock, no flip.
// Expects a surface of at least 640 x 480.
void render_frame(SDL_Surface* screen);

// Stores colour (r, g, b), each 0..255, at column x, row y of a surface of
// 1, 2, 3 or 4 bytes per pixel; any other depth is left untouched.
// SDL_MapRGB is called in every case. No bounds check: the caller keeps
// x and y inside the surface and has locked it if SDL_MUSTLOCK says so.
// A 2- or 4-byte surface's pitch is a whole number of pixels, as on every
// surface SDL makes.
void put_pixel(SDL_Surface* surface, int x, int y, int r, int g, int b);

// Calls SDL_LockSurface when SDL_MUSTLOCK holds for the surface, otherwise
// nothing. Returns false only when a needed lock failed; then the pixels
// must not be written.
bool lock_surface_if_needed(SDL_Surface* surface);

// Calls SDL_UnlockSurface when SDL_MUSTLOCK holds for the surface.
void unlock_surface_if_needed(SDL_Surface* surface);
