/* Prints the id of the window that fills the screen, for xwd to take where
 * the root window holds no picture of its own (XWayland's, whose windows
 * the Wayland compositor shows): the topmost viewable child of the root
 * that covers the whole screen, and within it the deepest viewable window
 * that still does, which is where the program draws (a window manager's
 * frame may have another depth, whose picture leaves out its children).
 * Exits 0 having printed it, 1 when no window covers the screen, 2 when
 * the display cannot be opened. */
#include <X11/Xlib.h>
#include <stdio.h>

/* The window is mapped and spans the whole screen. */
static int fills_screen(Display* display, Window window)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable)
        return 0;
    const Screen* screen = DefaultScreenOfDisplay(display);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return x <= 0 && y <= 0 && x + a.width >= WidthOfScreen(screen) && y + a.height >= HeightOfScreen(screen);
}

/* The topmost child of parent that fills the screen, or None. */
static Window top_child_filling_screen(Display* display, Window parent)
{
    Window root, up, *children = NULL, found = None;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return None;
    /* XQueryTree lists the children bottom first. */
    for (unsigned int i = count; i-- > 0 && found == None;)
        if (fills_screen(display, children[i]))
            found = children[i];
    if (children != NULL)
        XFree(children);
    return found;
}

int main(void)
{
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "screen_window: cannot open display\n");
        return 2;
    }
    Window window = top_child_filling_screen(display, DefaultRootWindow(display));
    if (window == None) {
        XCloseDisplay(display);
        return 1;
    }
    for (Window inner; (inner = top_child_filling_screen(display, window)) != None;)
        window = inner;
    printf("0x%lx\n", window);
    XCloseDisplay(display);
    return 0;
}
