#include "sdl_call_log.hpp"

SdlCallLog sdl_calls;

void reset_sdl_calls()
{
    sdl_calls = SdlCallLog();
}

extern "C" {

Uint32 __real_SDL_MapRGB(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b);

// Surfaces in these tests are plain memory, so locking needs no real SDL
// work; the fakes only record the call and report the scripted result.
int __wrap_SDL_LockSurface(SDL_Surface*)
{
    ++sdl_calls.lock_calls;
    sdl_calls.map_rgb_calls_at_lock = sdl_calls.map_rgb_calls;
    sdl_calls.order += 'L';
    return sdl_calls.lock_result;
}

void __wrap_SDL_UnlockSurface(SDL_Surface*)
{
    ++sdl_calls.unlock_calls;
    sdl_calls.map_rgb_calls_at_unlock = sdl_calls.map_rgb_calls;
    sdl_calls.order += 'U';
}

// No video mode is set in these tests; there is nothing to show.
int __wrap_SDL_Flip(SDL_Surface*)
{
    ++sdl_calls.flip_calls;
    sdl_calls.order += 'F';
    return 0;
}

Uint32 __wrap_SDL_MapRGB(const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b)
{
    ++sdl_calls.map_rgb_calls;
    return __real_SDL_MapRGB(format, r, g, b);
}

} // extern "C"
