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

#include <SDL_syswm.h>
#include <X11/XKBlib.h>

void take_each_held_key_once()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
        return;
    // SDL reads its events through this connection: it is SDL's to lock.
    if (info.info.x11.lock_func != nullptr)
        info.info.x11.lock_func();
    XkbSetDetectableAutoRepeat(info.info.x11.display, True, nullptr);
    if (info.info.x11.unlock_func != nullptr)
        info.info.x11.unlock_func();
}

#else

void take_each_held_key_once() {}

#endif
