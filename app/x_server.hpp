// Asking the X server, before SDL starts, what the quirk table needs.
#pragma once

#include "quirks.hpp"

// Fills found.x from the X server on found.display, on one connection
// opened and closed here: its state, and where it answered, the screen's
// depth, and for the SDL2-based library whether it offers DRI3 on this
// connection, for the classic one its monitors, modes and window manager.
// What Xlib says on standard error while it connects (a refusal's reason)
// goes into found.x.refusal instead. A server that never answers holds
// the caller here. Leaves x_not_asked in a build without X11.
void ask_x_server(surroundings& found);

#if defined(COLOUR_BANDS_X11_HEADS)
#include <X11/Xlib.h>

// Whether a window manager runs on display, as the EWMH ones say on the
// root window.
bool window_manager_runs(Display* display);
#endif
