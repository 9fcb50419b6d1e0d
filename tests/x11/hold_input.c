/* Holds the pointer and the keyboard, as a screen locker or a full-screen
 * game does: grabs both on the root window of the display, prints
 * "held" once it has them, and keeps them until it is ended. Exits 1 when
 * the display cannot be opened, 2 when either grab fails. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <unistd.h>

int main(void)
{
    Display* display = XOpenDisplay(NULL);
    if (display == NULL)
        return 1;
    const Window root = DefaultRootWindow(display);
    if (XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) != GrabSuccess ||
        XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
        return 2;
    XSync(display, False);
    puts("held");
    fflush(stdout);
    for (;;)
        pause();
}
