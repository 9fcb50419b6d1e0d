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
#include <strings.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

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

// Whether SDL is to draw through X11: x11 named as its video driver, by
// the user or by choose_x11_where_no_wayland_session.
static bool sdl_driver_is_x11()
{
    static const char* const names[] = {"SDL_VIDEODRIVER", "SDL_VIDEO_DRIVER"};
    for (const char* name : names) {
        const char* driver = std::getenv(name);
        // SDL takes a driver's name in any case.
        if (driver != nullptr && strcasecmp(driver, "x11") == 0)
            return true;
    }
    return false;
}

// Whether the X server's screen has 8 bits a channel, or fewer. On a
// deeper one (30 bits) SDL3's software renderer takes the screen for
// HDR and washes the colours out; GL shows them as drawn.
static bool screen_at_most_8_bits_a_channel()
{
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const bool at_most_8 = DefaultDepth(display, DefaultScreen(display)) <= 24;
    XCloseDisplay(display);
    return at_most_8;
}

// Mesa's GLX, where it draws in software (an X server without a GPU's
// direct rendering: Xvfb, a VNC or remote one), asks a server that has
// just gone for an extension and reads the reply that never came: a
// SIGSEGV, before Xlib sees the connection fail. The SDL2-based library
// goes through GLX for its renderer and for the window's framebuffer
// unless told otherwise. Asked here, SDL2 and SDL3 beneath it draw with
// their software renderer into X's own framebuffer (shared memory), and
// never load GL; every request then goes through Xlib, whose handler
// ends the process. A renderer or framebuffer the user asked for stays,
// and so does GL on a screen deeper than 24 bits.
static void draw_on_x11_without_gl()
{
    if (!sdl_driver_is_x11() || !screen_at_most_8_bits_a_channel())
        return;
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}

void end_at_once_on_display_loss()
{
    draw_on_x11_without_gl();
    // A request written to a server that has gone would otherwise end the
    // process by SIGPIPE (status 141, nothing said) before Xlib sees the
    // connection fail; ignored, the write fails and the handler below runs.
    signal(SIGPIPE, SIG_IGN);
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

void draw_software_gl_on_one_thread() { setenv("LP_NUM_THREADS", "0", 0); }

#else

void end_at_once_if_compositor_gone() {}

void draw_software_gl_on_one_thread() {}

#endif
