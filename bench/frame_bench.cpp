// Frame drawing cost against its floor: the same SDL_MapRGB call and the
// same 32-bit store per pixel, in the same column order, with no field.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "colour_band_field.hpp"
#include "frame_renderer.hpp"
#include "mapped_store_floor.hpp"

namespace {

SDL_Surface* frame_surface()
{
    static SDL_Surface* surface = [] {
        // SDL_Flip needs a video subsystem; with the dummy driver, which
        // scripts/bench asks for, it does nothing for a surface that is
        // not the screen.
        if (SDL_Init(SDL_INIT_VIDEO) < 0)
            std::abort();
        SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, frame_width, frame_height, 32,
                                              0xFF0000, 0x00FF00, 0x0000FF, 0);
        if (s == nullptr)
            std::abort();
        return s;
    }();
    return surface;
}

void BM_render_frame(benchmark::State& state)
{
    SDL_Surface* surface = frame_surface();
    animating = true;
    for (auto _ : state) {
        render_frame(surface);
        benchmark::ClobberMemory();
    }
}

void BM_mapped_store_floor(benchmark::State& state)
{
    SDL_Surface* surface = frame_surface();
    for (auto _ : state) {
        draw_mapped_store_floor(surface);
        benchmark::ClobberMemory();
    }
}

// The fastest repetition of each, beside the median: on a shared machine a
// burst of other work slows some repetitions and never speeds one up.
double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

} // namespace

BENCHMARK(BM_render_frame)->Name("render_frame")->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_mapped_store_floor)->Name("mapped_store_floor")->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
