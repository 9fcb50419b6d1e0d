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

#if defined(COLOUR_BANDS_X11)
#include <X11/Xlib.h>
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

// Puts text after what line holds, as much of it as fits. The program's
// reasons are put together with this rather than printf, whose whole
// formatting would be most of the page's program in the browser.
template <size_t size>
static void put_after(char (&line)[size], const char* text)
{
    std::strncat(line, text, size - 1 - std::strlen(line));
}

static bool set_in_environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

#if defined(COLOUR_BANDS_X11)
// Set once x11 is named here rather than by the user.
static bool x11_chosen_here = false;

// Whether the environment names a compositor that Wayland's client
// library can find: one handed over in WAYLAND_SOCKET, or WAYLAND_DISPLAY
// as a path, or as a name in XDG_RUNTIME_DIR.
static bool wayland_session_named()
{
    if (set_in_environment("WAYLAND_SOCKET"))
        return true;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || name[0] == '\0')
        return false;
    return name[0] == '/' || set_in_environment("XDG_RUNTIME_DIR");
}

void choose_x11_where_no_wayland_session()
{
    if (wayland_session_named() || set_in_environment("SDL_VIDEODRIVER") || set_in_environment("SDL_VIDEO_DRIVER"))
        return;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    x11_chosen_here = true;
}

// Texts of SDL's that say only that the driver named did not start.
static bool says_only_not_available(const char* text)
{
    const size_t length = std::strlen(text);
    const char ending[] = " not available";
    return std::strcmp(text, "No available video device") == 0 ||
           (length >= sizeof ending - 1 && std::strcmp(text + length - (sizeof ending - 1), ending) == 0);
}

// Why SDL, asked for x11 here, did not start: no display found, and what
// was tried, where no X server answers; SDL's own text otherwise (its
// audio, say), or after the program's where it says more.
static const char* why_sdl_failed_on_x11(const char* sdl_says)
{
    static char reason[256];
    reason[0] = '\0';
    const char* const display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        put_after(reason, "No display found (DISPLAY is not set, and no Wayland session is named");
    } else {
        Display* const answered = XOpenDisplay(nullptr);
        if (answered != nullptr) {
            XCloseDisplay(answered);
            return sdl_says;
        }
        put_after(reason, "No display found (no X server answers on DISPLAY ");
        put_after(reason, display);
    }
    if (!says_only_not_available(sdl_says)) {
        put_after(reason, ": ");
        put_after(reason, sdl_says);
    }
    put_after(reason, ")");
    return reason;
}
#else
void choose_x11_where_no_wayland_session() {}

static constexpr bool x11_chosen_here = false;

static const char* why_sdl_failed_on_x11(const char* sdl_says) { return sdl_says; }
#endif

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

int start_sdl_where_seen(Uint32 flags, const char** why)
{
    open_closed_standard_streams();
    // x11 named here is no choice of the user's: where it starts, it
    // shows the picture.
    const bool driver_named =
        !x11_chosen_here && (set_in_environment("SDL_VIDEODRIVER") || set_in_environment("SDL_VIDEO_DRIVER"));
    if (!driver_named)
        hold_back_stdout();
    if (SDL_Init(flags) < 0) {
        release_stdout();
        *why = x11_chosen_here ? why_sdl_failed_on_x11(SDL_GetError()) : SDL_GetError();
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
// no environment that a user sets: nothing to choose or check there, and
// the checks' code, reading the environment among it, would only add to
// the page's first visit.
void choose_x11_where_no_wayland_session() {}

int start_sdl_where_seen(Uint32 flags, const char** why)
{
    if (SDL_Init(flags) == 0)
        return 0;
    *why = SDL_GetError();
    return -1;
}
#endif
