#include "display_loss.hpp"

#if defined(COLOUR_BANDS_X11)

#include <X11/Xlib.h>
#include <unistd.h>

// Xlib's own handlers call exit(), which runs SDL_Quit; with the server
// gone, or the window gone, SDL's teardown then waits for an event that
// never comes, spinning a core. Nothing on the server side is left to
// release, so the process just ends.
template <int length>
[[noreturn]] static void end_now(const char (&message)[length])
{
    ssize_t written = write(STDERR_FILENO, message, length - 1);
    (void)written;
    _exit(1);
}

static int end_on_lost_connection(Display*)
{
    end_now("colour-bands: lost the connection to the display\n");
}

static int end_on_refused_request(Display*, XErrorEvent*)
{
    end_now("colour-bands: the display refused a request; its window is gone\n");
}

void end_at_once_on_display_loss()
{
    // The handlers are Xlib's, for every display of the process, so they
    // also cover the connections SDL opens, whichever SDL 1.2 library runs.
    XSetIOErrorHandler(end_on_lost_connection);
    XSetErrorHandler(end_on_refused_request);
}

#else

void end_at_once_on_display_loss() {}

#endif
