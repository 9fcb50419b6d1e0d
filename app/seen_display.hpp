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

// Before anything else reads the environment for SDL: where it names no
// Wayland session that Wayland's client library could find (neither
// WAYLAND_SOCKET nor WAYLAND_DISPLAY, or a WAYLAND_DISPLAY name without
// the XDG_RUNTIME_DIR it lies in) and the user named no video driver
// (SDL_VIDEODRIVER, or SDL_VIDEO_DRIVER, SDL3's name), names x11 in both
// for this process: each SDL 1.2 library, and SDL2 and SDL3 beneath the
// SDL2-based one, then starts on X11 alone, where the latter would first
// probe for a compositor, and Wayland's client library would say on
// standard error that it found none. Where SDL then cannot start,
// start_sdl_where_seen says that no display was found and why. Does
// nothing in a build without X11.
void choose_x11_where_no_wayland_session();
