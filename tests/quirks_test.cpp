// The quirk table's decisions: an environment, a library and the X
// server's answers in, the settings handed to SDL out.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "quirks.hpp"

namespace {

constexpr build_features linux_build = {true, true, true};

// An X server as Xvfb, Xorg's dummy driver or a VNC server answers: no
// GPU, no DRI3.
x_server_answers without_gpu(int depth = 24)
{
    x_server_answers x = {};
    x.state = x_answered;
    x.depth = depth;
    return x;
}

// A desktop whose GPU gives direct rendering.
x_server_answers with_gpu(int depth = 24)
{
    x_server_answers x = without_gpu(depth);
    x.dri3 = true;
    return x;
}

x_server_answers monitors(int count, bool switches_to_640x480, bool managed)
{
    x_server_answers x = without_gpu();
    x.monitors = count;
    x.switches_to_640x480 = switches_to_640x480;
    x.managed = managed;
    return x;
}

struct table_case {
    const char* name;
    std::vector<const char*> environment;
    const char* settings;
    x_server_answers x; // as the server would answer, where the program asks it
    bool classic;
    build_features build = linux_build;
};

// The settings, "NAME=value" joined by spaces, in the table's order.
std::string settings_for(const table_case& c, surroundings& found)
{
    std::vector<const char*> environment = c.environment;
    environment.push_back(nullptr);
    found = surroundings_from(environment.data(), c.classic, c.build);
    // Without DISPLAY there is no server to ask.
    if (found.draws_through_x11)
        found.x = found.display != nullptr ? c.x : x_server_answers{x_no_display_named, 0, false, 0, false, false, ""};
    sdl_setting settings[most_sdl_settings];
    const int count = sdl_settings_for(environment.data(), found, settings);
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(i > 0 ? " " : "") + settings[i].name + "=" + settings[i].value;
    return text;
}

// Each case: its name, the environment, the settings, the X server's
// answers, and whether the library is the classic one.
const char* const x11_and_software =
    "SDL_VIDEODRIVER=x11 SDL_VIDEO_DRIVER=x11 SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 "
    "LP_NUM_THREADS=0";
const char* const x11_alone = "SDL_VIDEODRIVER=x11 SDL_VIDEO_DRIVER=x11 LP_NUM_THREADS=0";
const char* const x11_one_monitor =
    "SDL_VIDEODRIVER=x11 SDL_VIDEO_DRIVER=x11 SDL_VIDEO_FULLSCREEN_HEAD=0 LP_NUM_THREADS=0";

const table_case table[] = {
    {"an X desktop without a GPU: software drawing", {"DISPLAY=:1"}, x11_and_software, without_gpu(), false},
    {"an X desktop with a GPU keeps it", {"DISPLAY=:0"}, x11_alone, with_gpu(), false},
    {"software GL forced by the user", {"DISPLAY=:0", "LIBGL_ALWAYS_SOFTWARE=1"}, x11_and_software, with_gpu(), false},
    {"software GL said no to", {"DISPLAY=:0", "LIBGL_ALWAYS_SOFTWARE=false"}, x11_alone, with_gpu(), false},
    {"DRI3 turned off by the user", {"DISPLAY=:0", "LIBGL_DRI3_DISABLE=yes"}, x11_and_software, with_gpu(), false},
    {"a 30-bit screen keeps GL", {"DISPLAY=:1"}, x11_alone, without_gpu(30), false},
    {"the user's own renderer and thread count win", {"DISPLAY=:1", "SDL_RENDER_DRIVER=opengl", "LP_NUM_THREADS=4"},
     "SDL_VIDEODRIVER=x11 SDL_VIDEO_DRIVER=x11 SDL_FRAMEBUFFER_ACCELERATION=0", without_gpu(), false},
    {"a Wayland session: SDL's own choice",
     {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/1000"}, "LP_NUM_THREADS=0", without_gpu(),
     false},
    {"a Wayland socket handed over", {"DISPLAY=:0", "WAYLAND_SOCKET=5"}, "LP_NUM_THREADS=0", without_gpu(), false},
    {"a Wayland display by its path", {"WAYLAND_DISPLAY=/run/w/wayland-1"}, "LP_NUM_THREADS=0", without_gpu(), false},
    {"a Wayland name without its folder is no session", {"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0"}, x11_and_software,
     without_gpu(), false},
    {"a driver named by the user", {"DISPLAY=:1", "SDL_VIDEODRIVER=wayland"}, "LP_NUM_THREADS=0", without_gpu(), false},
    {"SDL3's name for it", {"DISPLAY=:1", "SDL_VIDEO_DRIVER=dummy"}, "LP_NUM_THREADS=0", without_gpu(), false},
    {"x11 named by the user in capitals", {"DISPLAY=:1", "SDL_VIDEODRIVER=X11"},
     "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 LP_NUM_THREADS=0",
     without_gpu(), false},
    {"an empty driver is none", {"DISPLAY=:1", "SDL_VIDEODRIVER="}, x11_alone, with_gpu(), false},
    {"no display at all", {}, x11_alone, without_gpu(), false},
    {"classic: two monitors", {"DISPLAY=:1"}, x11_one_monitor, monitors(2, true, true), true},
    {"classic: one monitor that switches under a window manager", {"DISPLAY=:1"}, x11_alone, monitors(1, true, true),
     true},
    {"classic: one monitor and no window manager", {"DISPLAY=:1"}, x11_one_monitor, monitors(1, true, false), true},
    {"classic: one monitor without 640 x 480", {"DISPLAY=:1"}, x11_one_monitor, monitors(1, false, true), true},
    {"classic: Xinerama says nothing", {"DISPLAY=:1"}, x11_alone, monitors(0, false, false), true},
    {"classic: the user's monitor settings win", {"DISPLAY=:1", "SDL_VIDEO_X11_XINERAMA=0"}, x11_alone,
     monitors(2, true, true), true},
    {"classic: on XWayland in a Wayland session", {"DISPLAY=:0", "WAYLAND_SOCKET=5"}, x11_one_monitor,
     monitors(2, true, true), true},
    {"classic: another driver named", {"DISPLAY=:1", "SDL_VIDEODRIVER=fbcon"}, "LP_NUM_THREADS=0",
     monitors(2, true, true), true},
    {"Windows: nothing", {"DISPLAY=:1"}, "", without_gpu(), false, {false, false, false}},
};

class quirk_table : public testing::TestWithParam<table_case> {};

TEST_P(quirk_table, gives_sdl_these_settings)
{
    surroundings found;
    EXPECT_EQ(settings_for(GetParam(), found), GetParam().settings);
}

INSTANTIATE_TEST_SUITE_P(cases, quirk_table, testing::ValuesIn(table), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// The X server is asked only where SDL is to draw through X11.
TEST(surroundings, x_server_asked_only_where_sdl_draws_through_x11)
{
    const struct {
        std::vector<const char*> environment;
        bool classic;
        bool draws_through_x11;
        bool x11_chosen_here;
    } cases[] = {
        {{"DISPLAY=:1"}, false, true, true},
        {{"DISPLAY=:1", "SDL_VIDEODRIVER=x11"}, false, true, false},
        {{"DISPLAY=:1", "SDL_VIDEO_DRIVER=wayland"}, false, false, false},
        {{"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/1"}, false, false, false},
        {{"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/1"}, true, true, true},
        {{"SDL_VIDEODRIVER=caca"}, true, false, false},
    };
    for (const auto& c : cases) {
        std::vector<const char*> environment = c.environment;
        environment.push_back(nullptr);
        const surroundings found = surroundings_from(environment.data(), c.classic, linux_build);
        EXPECT_EQ(found.draws_through_x11, c.draws_through_x11) << environment[0];
        EXPECT_EQ(found.x11_chosen_here, c.x11_chosen_here) << environment[0];
        EXPECT_EQ(found.x.state, x_not_asked);
    }
}

// An 8-bit screen is the program's words only on the SDL2-based library,
// which has no renderer for it; the classic one draws there.
TEST(mode_failure, eight_bit_screen_said_on_the_sdl2_based_library_only)
{
    const char* const environment[] = {"DISPLAY=:1", nullptr};
    const struct {
        bool classic;
        int depth;
        bool ours;
    } cases[] = {{false, 8, true}, {false, 16, false}, {true, 8, false}};
    for (const auto& c : cases) {
        surroundings found = surroundings_from(environment, c.classic, linux_build);
        found.x = without_gpu(c.depth);
        const char* why = why_mode_not_set(found, "SDL's words");
        EXPECT_EQ(std::string(why) != "SDL's words", c.ours) << c.depth << (c.classic ? " classic" : " compat");
    }
}

} // namespace
