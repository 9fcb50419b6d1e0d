/* Asks every top-level window of the display that takes part in the
 * WM_DELETE_WINDOW protocol to close, as a window manager's close button
 * does: a WM_PROTOCOLS ClientMessage carrying WM_DELETE_WINDOW.
 * Exits 0 when at least one window was asked, 1 when none takes part,
 * 2 when the display cannot be opened. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>

static int takes_part(Display* display, Window window, Atom delete_window)
{
    Atom* protocols = NULL;
    int count = 0, found = 0;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i)
            found |= protocols[i] == delete_window;
        XFree(protocols);
    }
    return found;
}

int main(void)
{
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "wm_close: cannot open display\n");
        return 2;
    }
    const Atom wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    int asked = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        if (!takes_part(display, children[i], delete_window))
            continue;
        XEvent event;
        memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = children[i];
        event.xclient.message_type = wm_protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)delete_window;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, children[i], False, NoEventMask, &event);
        ++asked;
    }
    if (children != NULL)
        XFree(children);
    XSync(display, False);
    XCloseDisplay(display);
    printf("asked %d window(s) to close\n", asked);
    return asked > 0 ? 0 : 1;
}
