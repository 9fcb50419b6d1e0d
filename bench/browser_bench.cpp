// Frame drawing cost against its floor in the browser, where Google
// Benchmark does not run: render_frame and the floor loop, each timed
// over a batch of frames, in interleaved rounds; the fastest round of
// each counts, since other work on the machine only ever slows one down.
// Prints one line: "render_frame N us floor N us ratio N".
#include <SDL.h>
#include <emscripten.h>

#include <cstdio>

#include "colour_band_field.hpp"
#include "frame_renderer.hpp"
#include "frame_surface.hpp"
#include "mapped_store_floor.hpp"

static const int rounds = 15;
static const int frames_a_round = 10;

template <typename Draw>
static double microseconds_a_frame(SDL_Surface* surface, Draw draw)
{
    const double start = emscripten_get_now();
    for (int i = 0; i < frames_a_round; ++i)
        draw(surface);
    return (emscripten_get_now() - start) * 1000.0 / frames_a_round;
}

int main()
{
    SDL_Surface* surface = open_frame_surface();
    if (surface == nullptr) {
        std::printf("browser_bench: %s\n", SDL_GetError());
        return 1;
    }
    double frame = 1e30, floor = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const double f = microseconds_a_frame(surface, render_frame);
        const double g = microseconds_a_frame(surface, draw_mapped_store_floor);
        frame = f < frame ? f : frame;
        floor = g < floor ? g : floor;
    }
    std::printf("render_frame %.0f us floor %.0f us ratio %.2f\n", frame, floor, frame / floor);
    return 0;
}
