// What the program does when its display goes away under it.
#pragma once

// After the video mode is set: makes a lost connection to the X server
// (the server gone, or this client killed by it) end the process at once
// with status 1, without the exit handlers, whose SDL_Quit would wait on
// the dead connection for ever. Does nothing in a build without X11.
void end_at_once_on_display_loss();
