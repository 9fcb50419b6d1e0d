#include "x_server.hpp"

#if defined(COLOUR_BANDS_X11)

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#if defined(COLOUR_BANDS_X11_HEADS)
#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/xf86vmode.h>
#endif

// Whether the connection is a local socket, over which the server can
// hand the client a GPU's device: DRI3 is of no use to GL over TCP.
static bool local_connection(Display* display)
{
    sockaddr_storage address = {};
    socklen_t length = sizeof address;
    return getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

// Whether GL can render directly, on a GPU: Mesa draws in software
// (through the GLX path that crashes on a server gone) where the server
// offers no DRI3, as on Xvfb, Xorg's dummy driver, a VNC server or a
// remote one.
static bool offers_dri3(Display* display)
{
    int opcode, event, error;
    return XQueryExtension(display, "DRI3", &opcode, &event, &error) && local_connection(display);
}

#if defined(COLOUR_BANDS_X11_HEADS)
static bool switches_to(Display* display, int width, int height)
{
    int event_base, error_base;
    if (!XF86VidModeQueryExtension(display, &event_base, &error_base))
        return false;
    int count = 0;
    XF86VidModeModeInfo** modes = nullptr;
    if (!XF86VidModeGetAllModeLines(display, DefaultScreen(display), &count, &modes))
        return false;
    bool found = false;
    for (int i = 0; i < count; ++i)
        found = found || (modes[i]->hdisplay == width && modes[i]->vdisplay == height);
    XFree(static_cast<void*>(modes));
    return found;
}

static int monitors(Display* display)
{
    if (!XineramaIsActive(display))
        return 0;
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    if (screens != nullptr)
        XFree(screens);
    return count;
}

bool window_manager_runs(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &value) == Success &&
                       type == XA_WINDOW && count == 1;
    if (value != nullptr)
        XFree(value);
    return found;
}
#endif

// XOpenDisplay with what Xlib writes on standard error meanwhile (the
// reason a server gives for refusing the connection) kept in said, one
// line, instead of shown. The pipe takes the little Xlib writes; were it
// full, Xlib's write fails rather than wait.
static Display* open_display_keeping_words(char (&said)[200])
{
    said[0] = '\0';
    int words[2];
    if (pipe(words) != 0)
        return XOpenDisplay(nullptr);
    fcntl(words[0], F_SETFD, FD_CLOEXEC);
    fcntl(words[1], F_SETFD, FD_CLOEXEC);
    fcntl(words[1], F_SETFL, O_NONBLOCK);
    std::fflush(stderr);
    const int kept = dup(STDERR_FILENO);
    dup2(words[1], STDERR_FILENO);
    Display* const display = XOpenDisplay(nullptr);
    std::fflush(stderr);
    if (kept >= 0) {
        dup2(kept, STDERR_FILENO);
        close(kept);
    }
    close(words[1]);
    char text[sizeof said];
    const ssize_t length = read(words[0], text, sizeof text - 1);
    close(words[0]);
    text[length > 0 ? length : 0] = '\0';
    // One line: its lines joined by "; ".
    size_t end = 0;
    for (const char* line = std::strtok(text, "\r\n"); line != nullptr; line = std::strtok(nullptr, "\r\n")) {
        if (end > 0)
            end += std::snprintf(said + end, sizeof said - end, "; ");
        if (end < sizeof said)
            end += std::snprintf(said + end, sizeof said - end, "%s", line);
        if (end >= sizeof said)
            break;
    }
    return display;
}

void ask_x_server(surroundings& found)
{
    x_server_answers& x = found.x;
    if (found.display == nullptr) {
        x.state = x_no_display_named;
        return;
    }
    Display* const display = open_display_keeping_words(x.refusal);
    if (display == nullptr) {
        x.state = x.refusal[0] != '\0' ? x_refused : x_silent;
        return;
    }
    x.state = x_answered;
    x.depth = DefaultDepth(display, DefaultScreen(display));
    if (!found.classic_library)
        x.dri3 = offers_dri3(display);
#if defined(COLOUR_BANDS_X11_HEADS)
    if (found.classic_library && found.build.monitors) {
        x.monitors = monitors(display);
        x.switches_to_640x480 = switches_to(display, 640, 480);
        x.managed = window_manager_runs(display);
    }
#endif
    XCloseDisplay(display);
}

#else

void ask_x_server(surroundings&) {}

#endif
