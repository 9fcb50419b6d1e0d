#include "quirks.hpp"

#include <SDL.h>

#include <cctype>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "x_server.hpp"

// What the table's rows are decided by, each a bit.
enum fact : unsigned {
    x11_built_in = 1U << 0,
    unix_build = 1U << 1,
    monitors_built_in = 1U << 2,
    classic_library = 1U << 3,
    sdl_may_take_wayland = 1U << 4,
    driver_named = 1U << 5,
    draws_through_x11 = 1U << 6,
    screen_at_most_24_bits = 1U << 7,
    gl_in_software = 1U << 8,
    one_monitor_wanted = 1U << 9,
    monitors_set_by_user = 1U << 10,
};

// A row: where every fact of when holds and none of unless, variable is
// given value (unless the user set it). Why each row is there is said in
// quirks.hpp, in the same order.
struct quirk {
    const char* variable;
    const char* value;
    unsigned when;
    unsigned unless;
};

static const quirk quirks[] = {
    {"SDL_VIDEODRIVER", "x11", x11_built_in, sdl_may_take_wayland | driver_named},
    {"SDL_VIDEO_DRIVER", "x11", x11_built_in, sdl_may_take_wayland | driver_named},
    {"SDL_RENDER_DRIVER", "software", draws_through_x11 | screen_at_most_24_bits | gl_in_software, classic_library},
    {"SDL_FRAMEBUFFER_ACCELERATION", "0", draws_through_x11 | screen_at_most_24_bits | gl_in_software,
     classic_library},
    {"SDL_VIDEO_FULLSCREEN_HEAD", "0", classic_library | draws_through_x11 | monitors_built_in | one_monitor_wanted,
     monitors_set_by_user},
    {"LP_NUM_THREADS", "0", unix_build, 0},
};

static_assert(sizeof quirks / sizeof quirks[0] <= most_sdl_settings, "room for every row");

// The value of name in environment, or null where it is not there.
static const char* value_in(const char* const* environment, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    return nullptr;
}

// Whether two names are the same letters, in whatever case.
static bool same_letters(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

static bool set_in(const char* const* environment, const char* name)
{
    const char* value = value_in(environment, name);
    return value != nullptr && value[0] != '\0';
}

// Mesa takes a boolean setting as true unless it says no.
static bool set_true_in(const char* const* environment, const char* name)
{
    if (!set_in(environment, name))
        return false;
    const char* value = value_in(environment, name);
    for (const char* no : {"0", "n", "no", "f", "false"})
        if (same_letters(value, no))
            return false;
    return true;
}

// SDL takes a driver's name in any case.
static bool names_x11(const char* const* environment, const char* name)
{
    const char* value = value_in(environment, name);
    return value != nullptr && same_letters(value, "x11");
}

surroundings surroundings_from(const char* const* environment, bool classic, build_features build)
{
    surroundings found = {};
    found.build = build;
    found.classic_library = classic;
    // As Wayland's client library finds a compositor: one handed over in
    // WAYLAND_SOCKET, or WAYLAND_DISPLAY as a path, or as a name in
    // XDG_RUNTIME_DIR.
    const char* wayland = value_in(environment, "WAYLAND_DISPLAY");
    found.wayland_session_named =
        set_in(environment, "WAYLAND_SOCKET") ||
        (wayland != nullptr && wayland[0] != '\0' && (wayland[0] == '/' || set_in(environment, "XDG_RUNTIME_DIR")));
    found.driver_named_by_user = set_in(environment, "SDL_VIDEODRIVER") || set_in(environment, "SDL_VIDEO_DRIVER");
    // The classic library has no Wayland driver: on a Wayland desktop it
    // draws through XWayland, and without X11 it would fall back to a
    // console or text-art driver, which runs only where the user names it.
    found.x11_chosen_here = build.x11 && !found.driver_named_by_user && (!found.wayland_session_named || classic);
    found.draws_through_x11 = found.x11_chosen_here || (build.x11 && (names_x11(environment, "SDL_VIDEODRIVER") ||
                                                                       names_x11(environment, "SDL_VIDEO_DRIVER")));
    found.monitor_named_by_user =
        set_in(environment, "SDL_VIDEO_FULLSCREEN_HEAD") || set_in(environment, "SDL_VIDEO_FULLSCREEN_DISPLAY");
    found.monitors_set_by_user = found.monitor_named_by_user || set_in(environment, "SDL_VIDEO_X11_XINERAMA") ||
                                 set_in(environment, "SDL_VIDEO_X11_VIDMODE");
    found.gl_forced_to_software =
        set_true_in(environment, "LIBGL_ALWAYS_SOFTWARE") || set_true_in(environment, "LIBGL_DRI3_DISABLE");
    found.x.state = x_not_asked;
    const char* display = value_in(environment, "DISPLAY");
    found.display = display != nullptr && display[0] != '\0' ? display : nullptr;
    return found;
}

static unsigned facts_of(const surroundings& found)
{
    const x_server_answers& x = found.x;
    const bool answered = x.state == x_answered;
    // Switched to 640 x 480 with no window manager, the classic library's
    // own window stays over the picture.
    const bool switches_well = x.switches_to_640x480 && x.managed;
    const struct {
        bool holds;
        unsigned fact;
    } facts[] = {
        {found.build.x11, x11_built_in},
        {found.build.unix_like, unix_build},
        {found.build.monitors, monitors_built_in},
        {found.classic_library, classic_library},
        {found.wayland_session_named && !found.classic_library, sdl_may_take_wayland},
        {found.driver_named_by_user, driver_named},
        {found.draws_through_x11, draws_through_x11},
        {answered && x.depth <= 24, screen_at_most_24_bits},
        {answered && (!x.dri3 || found.gl_forced_to_software), gl_in_software},
        {answered && (x.monitors >= 2 || (x.monitors == 1 && !switches_well)), one_monitor_wanted},
        {found.monitors_set_by_user, monitors_set_by_user},
    };
    unsigned holding = 0;
    for (const auto& f : facts)
        if (f.holds)
            holding |= f.fact;
    return holding;
}

int sdl_settings_for(const char* const* environment, const surroundings& found,
                     sdl_setting (&out)[most_sdl_settings])
{
    const unsigned holding = facts_of(found);
    int count = 0;
    for (const quirk& row : quirks) {
        if ((holding & row.when) != row.when || (holding & row.unless) != 0 || set_in(environment, row.variable))
            continue;
        out[count++] = {row.variable, row.value};
    }
    return count;
}

const char* why_mode_not_set(const surroundings& found, const char* sdl_says)
{
    if (!found.classic_library && found.draws_through_x11 && found.x.state == x_answered && found.x.depth <= 8)
        return "The X screen has 8 bits a pixel, too few for the SDL2-based SDL 1.2";
    return sdl_says;
}

#if !defined(COLOUR_BANDS_UNIX)
// No row applies on Windows. The page has no environment that a user
// sets, and its SDL one video driver: nothing to find or set there, and
// the code that reads the environment would only add to the page's first
// visit.
surroundings find_surroundings() { return surroundings{}; }

void set_sdl_environment(const surroundings&) {}
#else
extern "C" char** environ;

static constexpr build_features this_build = {
#if defined(COLOUR_BANDS_X11)
    true,
#else
    false,
#endif
    true,
#if defined(COLOUR_BANDS_X11_HEADS)
    true,
#else
    false,
#endif
};

surroundings find_surroundings()
{
    // The classic SDL 1.2 is 1.2.15 or older; the SDL2-based one reports
    // 1.2.50 and later. Asking needs no SDL_Init.
    surroundings found = surroundings_from(environ, SDL_Linked_Version()->patch < 50, this_build);
    if (found.draws_through_x11)
        ask_x_server(found);
    return found;
}

void set_sdl_environment(const surroundings& found)
{
    sdl_setting settings[most_sdl_settings];
    const int count = sdl_settings_for(environ, found, settings);
    for (int i = 0; i < count; ++i)
        setenv(settings[i].name, settings[i].value, 1);
}
#endif
