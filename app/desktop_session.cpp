#include "desktop_session.hpp"

#include <SDL.h>

#if defined(COLOUR_BANDS_UNIX)

#include <unistd.h>

#include <csignal>
#include <initializer_list>
#include <signal.h>

// Before SDL has started nothing on the screen has changed, and nothing
// needs to be put back.
static void end_quietly(int) { _exit(0); }

// Puts handler in place for signal number, unless the process was started with
// it ignored (SIGINT in a script's background job, a hangup under nohup),
// where it stays ignored, or (from_handler given) it has another handler
// than from_handler.
static void handle_unless_ignored(int number, void (*handler)(int), void (*from_handler)(int) = nullptr)
{
    struct sigaction was = {};
    if (sigaction(number, nullptr, &was) != 0 || was.sa_handler == SIG_IGN ||
        (from_handler != nullptr && was.sa_handler != from_handler))
        return;
    struct sigaction instead = {};
    instead.sa_handler = handler;
    sigemptyset(&instead.sa_mask);
    sigaction(number, &instead, nullptr);
}

void end_quietly_on_quit_signals()
{
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        handle_unless_ignored(number, end_quietly);
}

void hand_quit_signals_to_sdl()
{
    // SDL takes SIGTERM and SIGINT only where it finds them at their
    // default; the hangup stays the program's (end_on_hangup_as_on_terminate).
    for (int number : {SIGTERM, SIGINT})
        handle_unless_ignored(number, SIG_DFL, end_quietly);
}

void ignore_sigpipe() { signal(SIGPIPE, SIG_IGN); }

// raise() is safe in a signal handler; SDL's own SIGTERM handler, where it
// has one, only notes the quit for the event loop to find.
static void terminate_instead(int) { std::raise(SIGTERM); }

void end_on_hangup_as_on_terminate() { handle_unless_ignored(SIGHUP, terminate_instead); }

#else

void end_quietly_on_quit_signals() {}

void hand_quit_signals_to_sdl() {}

void ignore_sigpipe() {}

void end_on_hangup_as_on_terminate() {}

#endif

#if defined(COLOUR_BANDS_X11) && defined(SDL_VIDEO_DRIVER_X11)

#include <X11/XKBlib.h>

#include <cstdlib>

#include "sdl_x11.hpp"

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

const char* wait_for_free_input_or_end_on_quit(const surroundings& found)
{
    SDL_SysWMinfo info;
    // The classic library takes the pointer for a full-screen mode by
    // trying again every 100 ms for as long as another program holds it,
    // inside SDL_SetVideoMode, where no signal reaches the program and, on
    // a server that switches modes, with the screen already switched.
    if (!found.classic_library || !sdl_x11_info(info))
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

#include <X11/extensions/Xinerama.h>

#include "x_server.hpp"

// The monitor the picture belongs on: as Xinerama lists them, the first
// (the primary one, where one is), or the one under the middle of window
// where the user has named one in SDL's own variables; the whole root
// window where Xinerama says nothing.
static XRectangle monitor_for(Display* display, Window window, bool named)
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

void fill_the_monitor_unmanaged(const surroundings& found)
{
    SDL_SysWMinfo info;
    if (found.classic_library || !sdl_x11_info(info) || info.info.x11.window == None)
        return;
    Display* const display = info.info.x11.display;
    if (info.info.x11.lock_func != nullptr)
        info.info.x11.lock_func();
    if (!window_manager_runs(display)) {
        const XRectangle monitor = monitor_for(display, info.info.x11.window, found.monitor_named_by_user);
        if (monitor.width > 0 && monitor.height > 0) {
            XMoveResizeWindow(display, info.info.x11.window, monitor.x, monitor.y, monitor.width, monitor.height);
            XFlush(display);
        }
    }
    if (info.info.x11.unlock_func != nullptr)
        info.info.x11.unlock_func();
}

#else

void fill_the_monitor_unmanaged(const surroundings&) {}

#endif

#else

void take_each_held_key_once() {}

const char* wait_for_free_input_or_end_on_quit(const surroundings&) { return nullptr; }

void fill_the_monitor_unmanaged(const surroundings&) {}

#endif
