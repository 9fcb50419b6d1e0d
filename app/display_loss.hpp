// What the program does when its display goes away under it.
#pragma once

// Before SDL_Init, and before the program's own connection to the X
// server: makes every end of a connection to the X server end the process
// at once with status 1 and one line of the program's own on standard
// error, without the exit handlers, whose SDL_Quit would wait on the dead
// connection for ever. That covers a lost connection (the server gone, or
// this client killed by it) and a request refused because the program's
// own window is gone (destroyed under it), the line naming the request
// and the error. Any other refused request, which Xlib would turn into
// exit(), is let pass: the program draws on (a change of the screen's
// size can make a request about the mode or the pointer wrong). Both SDL
// 1.2 libraries hand errors they do not expect on to the handler that was
// in place before them, so installing it first also covers the whole of
// SDL's start-up. Expects SIGPIPE ignored (ignore_sigpipe), so that a
// request written to a server gone reaches the handler. Does nothing in a
// build without X11.
void end_at_once_on_display_loss();

// On a quit request: the SDL2-based SDL 1.2 also reports a broken
// connection to a Wayland compositor as a quit, which would end the
// program with status 0 as if the user had asked. So where SDL draws
// through its Wayland driver, this checks that the compositor still takes
// a connection, and where it does not, ends the process at once with
// status 1 and the line of a lost X display. Costs nothing on any other
// driver, and does nothing in a build for Windows or the browser.
void end_at_once_if_compositor_gone();
