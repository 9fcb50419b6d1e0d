#include "seen_display.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(COLOUR_BANDS_UNIX)
// Only a Unix terminal runs SDL's text-art drivers.
#define COLOUR_BANDS_TEXT_ART_DRIVERS
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#if !defined(__EMSCRIPTEN__)
// Drivers of either SDL 1.2 library (the SDL2-based one reports SDL2's)
// that draw into memory only.
static const char* const unseen_drivers[] = {"dummy", "offscreen", "evdev"};
// Drivers that draw with characters on the terminal of standard output.
static const char* const text_art_drivers[] = {"caca", "aalib"};

template <int count>
static bool named_in(const char* name, const char* const (&names)[count])
{
    for (const char* candidate : names)
        if (std::strcmp(name, candidate) == 0)
            return true;
    return false;
}

#if defined(COLOUR_BANDS_TEXT_ART_DRIVERS)
// A text-art driver starts the terminal as soon as SDL starts; where
// standard output is not a terminal, that must not reach it before the
// driver is known, nor when SDL is shut down again.
static int held_stdout = -1;

// Started with a standard stream closed, the process would give that
// stream's number to the next file it opens: SDL's connection to the
// display, which the failure line, a text-art driver or the hold on
// standard output below would then write into or replace. Each closed
// one is opened on /dev/null first, so that what it would have said goes
// nowhere, as the user asked.
void open_closed_standard_streams()
{
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number, which the streams before it leave free.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != stream)
            close(null);
    }
}

static void hold_back_stdout()
{
    if (isatty(STDOUT_FILENO))
        return;
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0)
        return;
    std::fflush(stdout);
    held_stdout = dup(STDOUT_FILENO);
    dup2(null, STDOUT_FILENO);
    close(null);
}

static void release_stdout()
{
    if (held_stdout < 0)
        return;
    std::fflush(stdout);
    dup2(held_stdout, STDOUT_FILENO);
    close(held_stdout);
    held_stdout = -1;
}

// Held back, standard output is /dev/null, which is no terminal either.
static bool stdout_is_a_terminal() { return isatty(STDOUT_FILENO); }
#else
void open_closed_standard_streams() {}
static void hold_back_stdout() {}
static void release_stdout() {}
static bool stdout_is_a_terminal() { return true; }
#endif

// Puts text after what line holds, as much of it as fits. The program's
// reasons are put together with this rather than printf, whose whole
// formatting would be most of the page's program in the browser.
template <size_t size>
static void put_after(char (&line)[size], const char* text)
{
    std::strncat(line, text, size - 1 - std::strlen(line));
}

// Why SDL cannot start on the X11 that the table named for it, from what
// the X server said: no display found, and what was tried, or the
// server's refusal; null where the server answered.
static const char* why_x11_cannot_start(const surroundings& found)
{
    static char reason[320];
    reason[0] = '\0';
    switch (found.x.state) {
    case x_no_display_named:
        put_after(reason, found.wayland_session_named
                              ? "No display found (DISPLAY is not set, and this SDL 1.2 has no Wayland driver)"
                              : "No display found (DISPLAY is not set, and no Wayland session is named)");
        break;
    case x_silent:
        put_after(reason, "No display found (no X server answers on DISPLAY ");
        put_after(reason, found.display);
        put_after(reason, ")");
        break;
    case x_refused:
        put_after(reason, "The X server on DISPLAY ");
        put_after(reason, found.display);
        put_after(reason, " refused the connection: ");
        put_after(reason, found.x.refusal);
        break;
    default:
        return nullptr;
    }
    return reason;
}

// Why the video driver SDL started on shows the picture to no one, or
// null when it shows it.
static const char* why_unseen()
{
    static char reason[160];
    char driver[32] = "";
    if (SDL_VideoDriverName(driver, sizeof driver) == nullptr)
        return nullptr;
    reason[0] = '\0';
    if (named_in(driver, unseen_drivers)) {
        put_after(reason, "No display found (SDL fell back to its \"");
        put_after(reason, driver);
        put_after(reason, "\" video driver, which shows nothing)");
        return reason;
    }
    if (named_in(driver, text_art_drivers) && !stdout_is_a_terminal()) {
        put_after(reason, "No display found (SDL fell back to its \"");
        put_after(reason, driver);
        put_after(reason, "\" text-art driver, and standard output is not a terminal)");
        return reason;
    }
    return nullptr;
}

int start_sdl_where_seen(Uint32 flags, const surroundings& found, const char** why)
{
    // Where the table named x11 and the server has said no, SDL cannot
    // start: asked, it would only connect again, and Xlib would give a
    // refusal's reason a second time.
    if (found.x11_chosen_here && (*why = why_x11_cannot_start(found)) != nullptr)
        return -1;
    const bool driver_named = found.driver_named_by_user;
    if (!driver_named)
        hold_back_stdout();
    if (SDL_Init(flags) < 0) {
        release_stdout();
        *why = SDL_GetError();
        return -1;
    }
    const char* const unseen = driver_named || (flags & SDL_INIT_VIDEO) == 0 ? nullptr : why_unseen();
    // Shut down while standard output is still held back: a text-art
    // driver writes to the terminal as it ends too.
    if (unseen != nullptr)
        SDL_Quit();
    release_stdout();
    if (unseen != nullptr) {
        *why = unseen;
        return -1;
    }
    return 0;
}
#else
// The browser's SDL has one video driver, the page's canvas, and the page
// no environment that a user sets: nothing to check there, and the
// checks' code would only add to the page's first visit.
void open_closed_standard_streams() {}

int start_sdl_where_seen(Uint32 flags, const surroundings&, const char** why)
{
    if (SDL_Init(flags) == 0)
        return 0;
    *why = SDL_GetError();
    return -1;
}
#endif
