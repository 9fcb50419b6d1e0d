// Starting SDL only where its picture can be seen.
#pragma once

#include <SDL.h>

#include "quirks.hpp"

// First of all: a standard stream the process was started with closed
// is opened on /dev/null, so that the next file opened (a connection to
// the display) does not take its number, and what the program would
// have written there goes nowhere, as the user asked. Does nothing in
// the browser.
void open_closed_standard_streams();

// SDL_Init(flags), except that a video driver nobody sees counts as a
// failure unless the user named it in SDL_VIDEODRIVER: an off-screen or
// dummy driver, which SDL falls back to when no display is found, and a
// text-art driver while standard output is not a terminal, where it would
// write the picture into that output. Where found says that SDL, given
// x11 by the quirk table, cannot start (no DISPLAY, no server answering
// on it, or one that refused the connection), fails at once with that
// reason, without SDL_Init. Returns 0 on success; on failure returns -1
// with the reason in *why (SDL's own error text, or the program's) and
// leaves SDL shut down.
int start_sdl_where_seen(Uint32 flags, const surroundings& found, const char** why);
