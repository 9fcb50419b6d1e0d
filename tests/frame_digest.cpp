// Prints one digest of whole frames of the field at a spread of steps, so
// that builds for different machines can be compared frame for frame.
//
//   frame_digest render   frames drawn by render_frame into a 32-bit
//                         surface, each pixel read back with SDL_GetRGB
//   frame_digest plain    the same frames from red_at, green_at and blue_at
//
// Either way the digest covers every pixel's three levels, in row order,
// so it does not depend on the host's byte order or the surface's layout.
#include <SDL.h>
// A console tool: its own main, not one behind SDL's start-up library,
// which on Windows would send standard output to a file.
#undef main

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colour_band_field.hpp"
#include "frame_renderer.hpp"

namespace {

// The steps: the first two, two ordinary ones, 2^31 (where a signed
// reading of the counter would go wrong) and the step after the wrap.
const std::uint32_t steps[] = {1, 2, 615, 4321, 0x80000000u, 0};

// FNV-1a, 64 bits.
std::uint64_t digest = 0xcbf29ce484222325u;

void add_level(int level)
{
    digest ^= static_cast<std::uint8_t>(level);
    digest *= 0x100000001b3u;
}

// Sets the field up so that its next step is step t.
void prepare_step(std::uint32_t t)
{
    animating = true;
    frame_counter = t - 1;
}

int digest_rendered()
{
    // SDL_Flip needs a video subsystem; with the dummy driver, which the
    // test sets, it does nothing to a surface that is not the screen.
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "frame_digest: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, frame_width, frame_height, 32,
                                                0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (surface == nullptr) {
        std::fprintf(stderr, "frame_digest: %s\n", SDL_GetError());
        return 2;
    }
    for (std::uint32_t t : steps) {
        prepare_step(t);
        render_frame(surface);
        for (int y = 0; y < frame_height; ++y) {
            const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < frame_width; ++x) {
                Uint32 pixel;
                std::memcpy(&pixel, row + 4 * x, sizeof pixel);
                Uint8 r, g, b;
                SDL_GetRGB(pixel, surface->format, &r, &g, &b);
                add_level(r);
                add_level(g);
                add_level(b);
            }
        }
    }
    SDL_FreeSurface(surface);
    SDL_Quit();
    return 0;
}

int digest_plain()
{
    for (std::uint32_t t : steps) {
        prepare_step(t);
        advance_animation();
        for (int y = 0; y < frame_height; ++y)
            for (int x = 0; x < frame_width; ++x) {
                add_level(red_at(x, y));
                add_level(green_at(x, y));
                add_level(blue_at(x, y));
            }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    int status = 2;
    if (argc == 2 && std::strcmp(argv[1], "render") == 0)
        status = digest_rendered();
    else if (argc == 2 && std::strcmp(argv[1], "plain") == 0)
        status = digest_plain();
    else
        std::fprintf(stderr, "usage: frame_digest render|plain\n");
    if (status == 0)
        std::printf("%016llx\n", static_cast<unsigned long long>(digest));
    return status;
}
