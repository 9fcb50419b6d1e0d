// What the program does for the desktop session it runs in: the quit
// signals, the keyboard and pointer, and the monitor.
#pragma once

#include "quirks.hpp"

// First of all: SIGTERM, SIGINT and SIGHUP end the process at once with
// status 0, until SDL takes them (hand_quit_signals_to_sdl): before SDL
// starts nothing on the screen has changed, and an X server that never
// answers may hold the program in its own connection. One the process was
// started with ignored stays ignored. Does nothing where there are no
// such signals, or in the browser.
void end_quietly_on_quit_signals();

// Just before SDL_Init: SIGTERM and SIGINT back at their default, where
// end_quietly_on_quit_signals put its own, for SDL takes them only where
// it finds them so; SDL then turns them into a quit request. SIGHUP stays
// as it is until end_on_hangup_as_on_terminate.
void hand_quit_signals_to_sdl();

// Before any connection to the display: SIGPIPE is ignored from then on,
// so that a request written to a server that has gone fails, and Xlib's
// handler sees it, instead of the signal killing the process with nothing
// said (status 141).
void ignore_sigpipe();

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

// After SDL_Init, before SDL_SetVideoMode: where SDL takes its screen
// from an X server through the classic SDL 1.2, which would wait inside
// SDL_SetVideoMode for as long as another program (a screen locker, a
// full-screen game) holds the pointer, waits here instead, up to five
// seconds, for the pointer and the keyboard to be free, grabbing and
// freeing them on the root window each tenth of a second to see. Returns
// null once they are, or at once on any other library or driver; after
// the five seconds, the reason to give for not setting the mode. A quit
// request while it waits (SIGTERM, SIGINT, a hangup) ends the process at
// once with exit(0), SDL shut down at exit, the screen untouched.
const char* wait_for_free_input_or_end_on_quit(const surroundings& found);

// After SDL_SetVideoMode: where the SDL2-based SDL 1.2 shows the picture
// on an X server with no window manager, its full-screen window stays at
// 640 x 480 while the library scales the picture for the whole monitor,
// so that the window shows only a piece of it. The window is made the
// size of a monitor (as Xinerama lists them, the first, which is the
// primary one where one is; the one it is on where the user named one in
// SDL_VIDEO_FULLSCREEN_HEAD or SDL_VIDEO_FULLSCREEN_DISPLAY; the whole
// screen without Xinerama), where the library then shows the whole
// picture, scaled to fill with bars. Does nothing under a window manager,
// which makes the window full screen itself, on the classic library, on
// any other video driver, or in a build without Xinerama and
// XFree86-VidMode.
void fill_the_monitor_unmanaged(const surroundings& found);
