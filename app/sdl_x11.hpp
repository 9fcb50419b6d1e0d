// SDL's own X11 connection and windows, for the platform code beneath SDL.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

// Fills info with what SDL says of its X11 display and windows; true when
// SDL draws through X11 and has its connection open, false on any other
// video driver. Expects SDL's video subsystem to be started; the windows
// are there once the video mode is set. Needs a build with X11.
inline bool sdl_x11_info(SDL_SysWMinfo& info)
{
    SDL_VERSION(&info.version);
    return SDL_GetWMInfo(&info) > 0 && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr;
}
