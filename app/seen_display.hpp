// Starting SDL only where its picture can be seen.
#pragma once

#include <SDL.h>

// SDL_Init(flags), except that a video driver nobody sees counts as a
// failure unless the user named it in SDL_VIDEODRIVER: an off-screen or
// dummy driver, which SDL falls back to when no display is found, and a
// text-art driver while standard output is not a terminal, where it would
// write the picture into that output. Returns 0 on success; on failure
// returns -1 with the reason in *why (SDL's own error text, or the
// program's) and leaves SDL shut down.
int start_sdl_where_seen(Uint32 flags, const char** why);
