// Draws a few frames, with render_frame or with the floor alone, inside a
// function of its own, so that valgrind's callgrind can count the
// instructions of that function and nothing else (scripts/bench):
//
//   valgrind --tool=callgrind --toggle-collect=draw_counted_frames frame_count render|floor
//
// The count, unlike a time, is the same on every machine for the same
// binary and the same SDL.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "colour_band_field.hpp"
#include "frame_renderer.hpp"
#include "frame_surface.hpp"
#include "mapped_store_floor.hpp"

// Frames counted: enough that the first call's costs (the lazy binding of
// SDL's functions, a cold cache) are lost in the total.
const int counted_frames = 4;

extern "C" __attribute__((noinline)) void draw_counted_frames(SDL_Surface* surface, bool floor)
{
    for (int i = 0; i < counted_frames; ++i) {
        if (floor)
            draw_mapped_store_floor(surface);
        else
            render_frame(surface);
    }
}

int main(int argc, char* argv[])
{
    const bool floor = argc == 2 && std::strcmp(argv[1], "floor") == 0;
    if (argc != 2 || (!floor && std::strcmp(argv[1], "render") != 0)) {
        std::fprintf(stderr, "usage: frame_count render|floor\n");
        return 2;
    }
    SDL_Surface* surface = open_frame_surface();
    if (surface == nullptr) {
        std::fprintf(stderr, "frame_count: %s\n", SDL_GetError());
        return 1;
    }
    animating = true;
    draw_counted_frames(surface, floor);
    // What the frames are made of, printed so that the count is per pixel.
    std::printf("%d\n", counted_frames * frame_width * frame_height);
    SDL_Quit();
    return 0;
}
