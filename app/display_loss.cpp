#include "display_loss.hpp"

#if defined(COLOUR_BANDS_UNIX)
// SDL2, beneath the SDL2-based SDL 1.2, may draw through a Wayland
// compositor, whose socket a plain POSIX connect() reaches.
#define COLOUR_BANDS_WAYLAND
#endif

#if defined(COLOUR_BANDS_X11) || defined(COLOUR_BANDS_WAYLAND)
#include <unistd.h>

// Nothing on the display's side is left to release, and SDL's teardown
// could wait on the dead connection, so the process just ends.
template <int length>
[[noreturn]] static void end_now(const char (&message)[length])
{
    ssize_t written = write(STDERR_FILENO, message, length - 1);
    (void)written;
    _exit(1);
}
#endif

#if defined(COLOUR_BANDS_X11)

#include <X11/Xlib.h>

#include <csignal>

// Xlib's own handlers call exit(), which runs SDL_Quit; with the server
// gone, or the window gone, SDL's teardown then waits for an event that
// never comes, spinning a core.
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
    // A request written to a server that has gone would otherwise end the
    // process by SIGPIPE (status 141, nothing said) before Xlib sees the
    // connection fail; ignored, the write fails and the handler below runs.
    signal(SIGPIPE, SIG_IGN);
    // The handlers are Xlib's, for every display of the process, so they
    // also cover the connections SDL opens, whichever SDL 1.2 library runs.
    XSetIOErrorHandler(end_on_lost_connection);
    XSetErrorHandler(end_on_refused_request);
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
#include <cstring>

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
