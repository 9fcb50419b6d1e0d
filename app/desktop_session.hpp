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

// After SDL_Init, before SDL_SetVideoMode: where SDL takes its screen
// from an X server through the classic SDL 1.2, which would wait inside
// SDL_SetVideoMode for as long as another program (a screen locker, a
// full-screen game) holds the pointer, waits here instead, up to five
// seconds, for the pointer and the keyboard to be free. Returns null once
// they are, or at once on any other library or driver; after the five
// seconds, the reason to give for not setting the mode. A quit request
// while it waits (SIGTERM, SIGINT, a hangup) ends the process at once
// with status 0, SDL shut down at exit, the screen untouched.
const char* why_input_stays_held();

// Before SDL_Init: where SDL will take its screen from an X server
// through the classic SDL 1.2, which centres a full-screen picture on
// the whole X screen (split down the middle on two monitors side by side)
// and, where the server has no 640 x 480 mode to switch to, shows it in
// the screen's corner or not at all, asks that library, through its own
// SDL_VIDEO_FULLSCREEN_HEAD, for the first monitor Xinerama lists (the
// primary one, where one is), with the picture centred on it. Only where
// the screen has two or more monitors, or one without that mode, or no
// window manager runs (switched to 640 x 480 without one, the library's
// own window covers the picture): on one monitor that switches to
// 640 x 480 under a window manager it switches as before. What the user
// has set in SDL's own variables for this (SDL_VIDEO_FULLSCREEN_HEAD,
// SDL_VIDEO_FULLSCREEN_DISPLAY, SDL_VIDEO_X11_XINERAMA,
// SDL_VIDEO_X11_VIDMODE), or a video driver named in SDL_VIDEODRIVER
// other than x11, is left as it is. Does nothing on the SDL2-based
// library, which takes one monitor by itself, or in a build without
// Xinerama and XFree86-VidMode.
void show_on_one_monitor();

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
void fill_the_monitor_unmanaged();
