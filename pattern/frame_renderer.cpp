#include "frame_renderer.hpp"

#include "colour_band_field.hpp"

void put_pixel(SDL_Surface* surface, int x, int y, int r, int g, int b)
{
    const Uint32 colour = SDL_MapRGB(surface->format, r, g, b);
    const int row_offset = y * surface->pitch;
    Uint8* const row = static_cast<Uint8*>(surface->pixels);
    switch (surface->format->BytesPerPixel) {
    case 1:
        row[row_offset + x] = static_cast<Uint8>(colour);
        break;
    case 2:
        reinterpret_cast<Uint16*>(row)[row_offset / 2 + x] = static_cast<Uint16>(colour);
        break;
    case 3: {
        // Least significant byte first, whatever the host's byte order.
        Uint8* const p = row + row_offset + 3 * x;
        p[0] = static_cast<Uint8>(colour);
        p[1] = static_cast<Uint8>(colour >> 8);
        p[2] = static_cast<Uint8>(colour >> 16);
        break;
    }
    case 4:
        reinterpret_cast<Uint32*>(row)[row_offset / 4 + x] = colour;
        break;
    default:
        break;
    }
}

bool lock_surface_if_needed(SDL_Surface* surface)
{
    if (SDL_MUSTLOCK(surface))
        return SDL_LockSurface(surface) == 0;
    return true;
}

void unlock_surface_if_needed(SDL_Surface* surface)
{
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

static void draw_field(SDL_Surface* screen)
{
    for (int x = 0; x < frame_width; ++x)
        for (int y = 0; y < frame_height; ++y)
            put_pixel(screen, x, y, red_at(x, y), green_at(x, y), blue_at(x, y));
}

void render_frame(SDL_Surface* screen)
{
    // A failed lock leaves the pixels out of reach; skipping the step too
    // keeps the motion at exactly one step per frame shown.
    if (!lock_surface_if_needed(screen))
        return;
    advance_animation();
    draw_field(screen);
    unlock_surface_if_needed(screen);
    SDL_Flip(screen);
}
