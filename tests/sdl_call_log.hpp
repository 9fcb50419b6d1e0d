// Counts the renderer's SDL calls. The test executable is linked with
// -Wl,--wrap for SDL_LockSurface, SDL_UnlockSurface, SDL_Flip and
// SDL_MapRGB, so every call the renderer makes lands here first.
#pragma once

#include <SDL.h>

#include <string>

struct SdlCallLog {
    int lock_calls = 0;
    int unlock_calls = 0;
    int flip_calls = 0;
    long map_rgb_calls = 0;
    long map_rgb_calls_at_lock = -1;   // map_rgb_calls when the last lock came
    long map_rgb_calls_at_unlock = -1; // and when the last unlock came
    std::string order;                 // one letter a call: L lock, U unlock, F flip
    int lock_result = 0;               // what the next SDL_LockSurface reports
};

extern SdlCallLog sdl_calls;

// Clears the counts and makes locks succeed again.
void reset_sdl_calls();
