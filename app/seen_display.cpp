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
static void open_closed_standard_streams()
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
static void open_closed_standard_streams() {}
static void hold_back_stdout() {}
static void release_stdout() {}
static bool stdout_is_a_terminal() { return true; }
#endif

// Why the video driver SDL started on shows the picture to no one, or
// null when it shows it.
static const char* why_unseen()
{
    static char reason[160];
    char driver[32] = "";
    if (SDL_VideoDriverName(driver, sizeof driver) == nullptr)
        return nullptr;
    if (named_in(driver, unseen_drivers)) {
        std::snprintf(reason, sizeof reason,
                      "No display found (SDL fell back to its \"%s\" video driver, which shows nothing)", driver);
        return reason;
    }
    if (named_in(driver, text_art_drivers) && !stdout_is_a_terminal()) {
        std::snprintf(reason, sizeof reason,
                      "No display found (SDL fell back to its \"%s\" text-art driver, "
                      "and standard output is not a terminal)",
                      driver);
        return reason;
    }
    return nullptr;
}

int start_sdl_where_seen(Uint32 flags, const char** why)
{
    open_closed_standard_streams();
    const char* const asked_for = std::getenv("SDL_VIDEODRIVER");
    const bool driver_named = asked_for != nullptr && asked_for[0] != '\0';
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
