#include "display_loss.hpp"

#if defined(COLOUR_BANDS_X11)

#include <X11/Xlib.h>
#include <unistd.h>

// Xlib's own handler calls exit(), which runs SDL_Quit; with the server
// gone, the SDL2-based SDL 1.2 then waits in its window teardown for an
// event that never comes, spinning a core. Nothing on the server side is
// left to release, so the process just ends.
static int end_on_lost_connection(Display*)
{
    static const char message[] = "colour-bands: lost the connection to the display\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(1);
}

void end_at_once_on_display_loss()
{
    // The handler is Xlib's, for every display of the process, so it also
    // covers the connection SDL opened, whichever SDL 1.2 library runs.
    XSetIOErrorHandler(end_on_lost_connection);
}

#else

void end_at_once_on_display_loss() {}

#endif
