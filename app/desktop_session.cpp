#include "desktop_session.hpp"

#include <SDL.h>

#if defined(COLOUR_BANDS_UNIX)

#include <csignal>
#include <signal.h>

// raise() is safe in a signal handler; SDL's own SIGTERM handler, where it
// has one, only notes the quit for the event loop to find.
static void terminate_instead(int) { std::raise(SIGTERM); }

void end_on_hangup_as_on_terminate()
{
    struct sigaction was = {};
    if (sigaction(SIGHUP, nullptr, &was) != 0 || was.sa_handler == SIG_IGN)
        return;
    struct sigaction instead = {};
    instead.sa_handler = terminate_instead;
    sigemptyset(&instead.sa_mask);
    sigaction(SIGHUP, &instead, nullptr);
}

#else

void end_on_hangup_as_on_terminate() {}

#endif

#if defined(COLOUR_BANDS_X11) && defined(SDL_VIDEO_DRIVER_X11)

#include <X11/XKBlib.h>

#include <cstdlib>

#include "sdl_x11.hpp"

// The classic SDL 1.2 is 1.2.15 or older; the SDL2-based one reports
// 1.2.50 and later.
static bool classic_library()
{
    return SDL_Linked_Version()->patch < 50;
}

void take_each_held_key_once()
{
    SDL_SysWMinfo info;
    if (!sdl_x11_info(info))
        return;
    // SDL reads its events through this connection: it is SDL's to lock.
    if (info.info.x11.lock_func != nullptr)
        info.info.x11.lock_func();
    XkbSetDetectableAutoRepeat(info.info.x11.display, True, nullptr);
    if (info.info.x11.unlock_func != nullptr)
        info.info.x11.unlock_func();
}


// Whether another client holds the pointer or the keyboard now: each is
// taken, on the screen's root window, and given back at once.
static bool input_held_elsewhere(Display* display)
{
    const Window root = DefaultRootWindow(display);
    const int pointer = XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (pointer == GrabSuccess)
        XUngrabPointer(display, CurrentTime);
    const int keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return pointer != GrabSuccess || keyboard != GrabSuccess;
}

static bool quit_requested()
{
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

const char* why_input_stays_held()
{
    SDL_SysWMinfo info;
    // The classic library takes the pointer for a full-screen mode by
    // trying again every 100 ms for as long as another program holds it,
    // inside SDL_SetVideoMode, where no signal reaches the program and, on
    // a server that switches modes, with the screen already switched.
    if (!classic_library() || !sdl_x11_info(info))
        return nullptr;
    Display* const display = info.info.x11.display;
    // Five seconds in tenths: long enough for a menu or a drag in another
    // program to end, short enough to be seen as an answer.
    for (int tries = 0; tries < 50; ++tries) {
        if (info.info.x11.lock_func != nullptr)
            info.info.x11.lock_func();
        const bool held = input_held_elsewhere(display);
        if (info.info.x11.unlock_func != nullptr)
            info.info.x11.unlock_func();
        if (!held)
            return nullptr;
        // SIGTERM, SIGINT or a hangup while waiting: SDL's handler has
        // queued the quit; nothing has changed on the screen yet.
        if (quit_requested())
            std::exit(0);
        SDL_Delay(100);
    }
    return "Another program holds the keyboard or the pointer";
}

#if defined(COLOUR_BANDS_X11_HEADS)

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/xf86vmode.h>

#include <cstring>

// Whether the server switches the screen to width x height: one of its
// modes (XFree86-VidMode's, which the classic library switches with) is
// that size.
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

// The monitors the X screen is shown on, as Xinerama (or RandR, through
// it) counts them; 0 where it says nothing.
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

// Whether a window manager runs on the display, as the EWMH ones say on
// the root window.
static bool managed(Display* display)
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

static bool set_by_user(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Whether the user has named a monitor for full screen in SDL's own
// variables, which either library reads.
static bool monitor_named_by_user()
{
    return set_by_user("SDL_VIDEO_FULLSCREEN_HEAD") || set_by_user("SDL_VIDEO_FULLSCREEN_DISPLAY");
}

void show_on_one_monitor()
{
    if (!classic_library() || monitor_named_by_user() || set_by_user("SDL_VIDEO_X11_XINERAMA") ||
        set_by_user("SDL_VIDEO_X11_VIDMODE"))
        return;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && driver[0] != '\0' && std::strcmp(driver, "x11") != 0)
        return;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    const int count = monitors(display);
    // Switched to 640 x 480 with no window manager, the library's own
    // window stays over the picture: a black screen.
    const bool switches = switches_to(display, 640, 480) && managed(display);
    XCloseDisplay(display);
    // Xinerama lists the primary monitor first, where there is one.
    if (count >= 2 || (count == 1 && !switches))
        setenv("SDL_VIDEO_FULLSCREEN_HEAD", "0", 0);
}

// The monitor the picture belongs on: as Xinerama lists them, the first
// (the primary one, where one is), or the one under the middle of window
// where the user has named one in SDL's own variables; the whole root
// window where Xinerama says nothing.
static XRectangle monitor_for(Display* display, Window window)
{
    XWindowAttributes seen;
    XRectangle monitor = {0, 0, 0, 0};
    if (!XGetWindowAttributes(display, window, &seen))
        return monitor;
    monitor.width = static_cast<unsigned short>(WidthOfScreen(seen.screen));
    monitor.height = static_cast<unsigned short>(HeightOfScreen(seen.screen));
    if (!XineramaIsActive(display))
        return monitor;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, seen.root, seen.width / 2, seen.height / 2, &x, &y, &child);
    const bool named = monitor_named_by_user();
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    for (int i = 0; i < count; ++i) {
        const XineramaScreenInfo& s = screens[i];
        if (!named || (x >= s.x_org && x < s.x_org + s.width && y >= s.y_org && y < s.y_org + s.height)) {
            monitor = {s.x_org, s.y_org, static_cast<unsigned short>(s.width), static_cast<unsigned short>(s.height)};
            break;
        }
    }
    if (screens != nullptr)
        XFree(screens);
    return monitor;
}

void fill_the_monitor_unmanaged()
{
    SDL_SysWMinfo info;
    if (classic_library() || !sdl_x11_info(info) || info.info.x11.window == None)
        return;
    Display* const display = info.info.x11.display;
    if (info.info.x11.lock_func != nullptr)
        info.info.x11.lock_func();
    if (!managed(display)) {
        const XRectangle monitor = monitor_for(display, info.info.x11.window);
        if (monitor.width > 0 && monitor.height > 0) {
            XMoveResizeWindow(display, info.info.x11.window, monitor.x, monitor.y, monitor.width, monitor.height);
            XFlush(display);
        }
    }
    if (info.info.x11.unlock_func != nullptr)
        info.info.x11.unlock_func();
}

#else

void show_on_one_monitor() {}

void fill_the_monitor_unmanaged() {}

#endif

#else

void take_each_held_key_once() {}

const char* why_input_stays_held() { return nullptr; }

void show_on_one_monitor() {}

void fill_the_monitor_unmanaged() {}

#endif
