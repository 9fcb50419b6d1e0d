// What the program does when its display goes away under it.
#pragma once

// Before SDL_Init: makes every end of the connection to the X server end
// the process at once with status 1 and one line of the program's own on
// standard error, without the exit handlers, whose SDL_Quit would wait on
// the dead connection for ever. That covers a lost connection (the server
// gone, or this client killed by it) and a request refused because the
// program's own window is gone (destroyed under it), the line naming the
// request and the error. Any other refused request, which Xlib would turn
// into exit(), is let pass: the program draws on (a change of the
// screen's size can make a request about the mode or the pointer wrong).
// Both SDL 1.2 libraries hand errors they do not expect on to the handler
// that was in place before them, so installing it first also covers the
// whole of SDL's start-up. Where SDL is to draw through X11 (x11 named as
// its video driver) on a screen of 24 bits or fewer, also asks the
// SDL2-based library for its software renderer and X's own framebuffer
// (SDL_RENDER_DRIVER=software, SDL_FRAMEBUFFER_ACCELERATION=0, which SDL2
// and SDL3 read and the classic library ignores), unless the user named
// others, so that no request goes past Xlib through GL. SIGPIPE is
// ignored from then on, so that a request written to a server that has
// gone fails, and reaches the handler, instead of killing the process
// with nothing said. Does nothing in a build without X11.
void end_at_once_on_display_loss();

// On a quit request: the SDL2-based SDL 1.2 also reports a broken
// connection to a Wayland compositor as a quit, which would end the
// program with status 0 as if the user had asked. So where SDL draws
// through its Wayland driver, this checks that the compositor still takes
// a connection, and where it does not, ends the process at once with
// status 1 and the line of a lost X display. Costs nothing on any other
// driver, and does nothing in a build for Windows or the browser.
void end_at_once_if_compositor_gone();

// Before SDL starts: asks Mesa's software GL (llvmpipe) to draw on the
// calling thread alone (LP_NUM_THREADS=0), unless the user set a count.
// SDL3, beneath the SDL2-based SDL 1.2 on unstable, draws natively on a
// compositor through GL, which without a GPU is llvmpipe, and unloads it
// as SDL shuts down while llvmpipe's worker threads may still run in it:
// now and then a SIGSEGV after Escape. A GPU's own driver does not read
// the setting. Does nothing in a build without Wayland.
void draw_software_gl_on_one_thread();
