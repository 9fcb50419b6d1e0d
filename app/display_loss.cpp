#include "display_loss.hpp"

#if defined(COLOUR_BANDS_UNIX)
// SDL2, beneath the SDL2-based SDL 1.2, may draw through a Wayland
// compositor, whose socket a plain POSIX connect() reaches.
#define COLOUR_BANDS_WAYLAND
#endif

#if defined(COLOUR_BANDS_X11) || defined(COLOUR_BANDS_WAYLAND)
#include <unistd.h>

#include <cstring>

// Nothing on the display's side is left to release, and SDL's teardown
// could wait on the dead connection, so the process just ends.
[[noreturn]] static void end_now(const char* message)
{
    ssize_t written = write(STDERR_FILENO, message, std::strlen(message));
    (void)written;
    _exit(1);
}
#endif

#if defined(COLOUR_BANDS_X11)

#include <X11/Xlib.h>

#include <cstdio>

#include "sdl_x11.hpp"

// Xlib's own handlers call exit(), which runs SDL_Quit; with the server
// gone, or the window gone, SDL's teardown then waits for an event that
// never comes, spinning a core.
static int end_on_lost_connection(Display*)
{
    end_now("colour-bands: lost the connection to the display\n");
}

// Whether a window the server names is one of the program's own, as SDL
// names them once the video mode is set; before that, while SDL makes
// them, any window counts. Asking SDL makes no request of the server.
static bool is_own_window(XID window)
{
    SDL_SysWMinfo info;
    if (!sdl_x11_info(info) || info.info.x11.window == 0)
        return true;
    return window == info.info.x11.window || window == info.info.x11.fswindow || window == info.info.x11.wmwindow;
}

// A refused request ends the program only where it says that the
// program's own window is gone, destroyed under it by a window manager or
// a tool. Any other refusal leaves it drawing: a request about the mode,
// the pointer or the focus that a change of the screen's size made wrong
// is no reason to end.
static int end_if_own_window_gone(Display* display, XErrorEvent* error)
{
    if ((error->error_code != BadWindow && error->error_code != BadDrawable) || !is_own_window(error->resourceid))
        return 0;
    // Both texts come from Xlib's tables, without a request to the server.
    char what[80] = "";
    XGetErrorText(display, error->error_code, what, sizeof what);
    // A core request by its name; an extension's, which Xlib has no name
    // for, by its major and minor numbers.
    char number[16];
    std::snprintf(number, sizeof number, "%d", error->request_code);
    char by_number[32];
    std::snprintf(by_number, sizeof by_number, "request %d.%d", error->request_code, error->minor_code);
    char request[64] = "";
    XGetErrorDatabaseText(display, "XRequest", number, by_number, request, sizeof request);
    char line[200];
    std::snprintf(line, sizeof line, "colour-bands: its window is gone: the display refused %s (%s)\n", request, what);
    end_now(line);
}

void end_at_once_on_display_loss()
{
    // The handlers are Xlib's, for every display of the process, so they
    // also cover the connections SDL opens, whichever SDL 1.2 library runs.
    XSetIOErrorHandler(end_on_lost_connection);
    XSetErrorHandler(end_if_own_window_gone);
}

#else

void end_at_once_on_display_loss() {}

#endif

#if defined(COLOUR_BANDS_WAYLAND)

#include <SDL.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>
#include <cstdlib>

// Whether the compositor that the environment names, as Wayland's client
// library finds it (WAYLAND_DISPLAY, a path or a name in XDG_RUNTIME_DIR,
// wayland-0 unless set), takes a connection. A compositor that handed
// over its connection in WAYLAND_SOCKET, or one that cannot be named,
// counts as answering: only a refused connection says it is gone.
static bool compositor_answers()
{
    if (std::getenv("WAYLAND_SOCKET") != nullptr)
        return true;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || name[0] == '\0')
        name = "wayland-0";
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    int length;
    if (name[0] == '/')
        length = std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    else if (folder != nullptr)
        length = std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", folder, name);
    else
        return true;
    if (length < 0 || static_cast<size_t>(length) >= sizeof address.sun_path)
        return true;
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return true;
    const bool answers = connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(connection);
    return answers;
}

void end_at_once_if_compositor_gone()
{
    char driver[32] = "";
    if (SDL_VideoDriverName(driver, sizeof driver) == nullptr || std::strcmp(driver, "wayland") != 0)
        return;
    if (!compositor_answers())
        end_now("colour-bands: lost the connection to the display\n");
}

#else

void end_at_once_if_compositor_gone() {}

#endif
