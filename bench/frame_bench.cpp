// Frame drawing cost against its floor: the same SDL_MapRGB call and the
// same 32-bit store per pixel, in the same column order, with no field.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "colour_band_field.hpp"
#include "frame_renderer.hpp"
#include "frame_surface.hpp"
#include "mapped_store_floor.hpp"

namespace {

SDL_Surface* frame_surface()
{
    static SDL_Surface* surface = [] {
        SDL_Surface* s = open_frame_surface();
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
    // Google Benchmark counts the loop by its iterator alone.
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        render_frame(surface);
        benchmark::ClobberMemory();
    }
}

void BM_mapped_store_floor(benchmark::State& state)
{
    SDL_Surface* surface = frame_surface();
    // Google Benchmark counts the loop by its iterator alone.
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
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
