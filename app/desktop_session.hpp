// What the program does for the desktop session it runs in.
#pragma once

// After SDL_Init: a hangup (SIGHUP, as when the terminal the program was
// started from is closed) ends it as SIGTERM does, which SDL turns into a
// quit request: the last frame, SDL shut down so that the screen's mode
// comes back, status 0. A hangup that was ignored when the program
// started (nohup) stays ignored. Does nothing where there is no SIGHUP,
// or in the browser.
void end_on_hangup_as_on_terminate();

// After SDL_SetVideoMode: a key held down reaches the program as one key
// press however fast the keyboard repeats. Where SDL takes its keys from
// an X server, that asks the server for XKB's detectable autorepeat on
// SDL's own connection: the server then sends a repeat as another press
// alone, which both SDL 1.2 libraries drop for a key that is already
// down, where the classic one would otherwise now and then take the
// release and press of a repeat for a second press. Does nothing on any
// other video driver, or in a build without X11.
void take_each_held_key_once();
