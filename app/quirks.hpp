// The program's quirks: everything it does because of a particular SDL 1.2
// library, X server, desktop or platform, rather than because the demo
// asks for it, each listed here once: what it detects, what it does, why,
// and in brackets the case that proves it (in tests/x11/e2e.sh unless a
// script is named; tests/quirks_test.cpp holds the table's decisions).
//
// Before SDL starts, the program works out where it runs, each question
// once (find_surroundings): whether a Wayland session is named, which
// video driver SDL will take and whether the user chose it, which of
// SDL's and Mesa's settings the user made, and, where SDL is to draw
// through X11, what the X server offers, asked on one connection
// [one_connection_before_sdl]. From those answers alone the table in
// quirks.cpp (sdl_settings_for) gives SDL its settings, in its
// environment; a value the user set is never replaced:
//
// - No video driver named, and no Wayland session that Wayland's client
//   library could find, or the classic library, which has no Wayland
//   driver: SDL_VIDEODRIVER=x11 and SDL_VIDEO_DRIVER=x11. Each library,
//   and SDL2 and SDL3 beneath the SDL2-based one, then starts on X11
//   alone, with no probe for a compositor that says on standard error it
//   found none, and no fall-back to a console or text-art driver (whose
//   curses ends the process where TERM names no terminal), and the
//   program can word the line of a display not found [no_display,
//   display_without_server, refused_connection, no_runtime_dir,
//   tests/wayland/wayland.sh wayland_display_alone].
// - The SDL2-based library on X11, a screen of 24 bits or fewer, and GL in
//   software (no DRI3 on a local connection, or LIBGL_ALWAYS_SOFTWARE or
//   LIBGL_DRI3_DISABLE set): SDL_RENDER_DRIVER=software and
//   SDL_FRAMEBUFFER_ACCELERATION=0. Mesa's software GLX reads a reply that
//   never came from a server just gone, and crashes; drawn in software
//   into X's own framebuffer, every request goes through Xlib, whose
//   handler ends the program, and without a GPU that is also the faster
//   path [server_killed_during_start]. A GPU's DRI3 keeps GL.
// - The classic library on X11 with two monitors or more, or one that does
//   not switch to 640 x 480 under a window manager, and no monitor setting
//   of the user's: SDL_VIDEO_FULLSCREEN_HEAD=0. It would centre the
//   picture on the whole X screen, split between monitors, or show it in
//   a corner; Xinerama lists the primary monitor first
//   [tests/x11/monitors.sh].
// - A Unix build: LP_NUM_THREADS=0. SDL3, drawing natively through GL,
//   unloads Mesa's llvmpipe as it shuts down while llvmpipe's threads may
//   still run in it, a crash after Escape now and then; a GPU's own
//   driver does not read it [tests/wayland/wayland.sh native cases].
//
// Around SDL's start and after it, each in a function named for it:
//
// - end_quietly_on_quit_signals, hand_quit_signals_to_sdl: a quit signal
//   before SDL takes them ends the program with status 0, as while an X
//   server that never answers holds it [signals_while_server_hangs].
// - end_on_hangup_as_on_terminate: a hangup ends it as SIGTERM does
//   [sighup, sighup_under_nohup].
// - open_closed_standard_streams: a closed standard stream is opened on
//   /dev/null [stdout_closed, all_streams_closed].
// - start_sdl_where_seen: a driver that shows nothing is no start
//   [tests/wayland/wayland.sh wayland_display_alone, ssh_without_x].
// - ignore_sigpipe, end_at_once_on_display_loss: the X server gone, or the
//   program's window destroyed, ends it with status 1 and one line
//   [server_killed, client_killed, window_destroyed, refused_request_draws_on].
// - end_at_once_if_compositor_gone: so does a Wayland compositor gone
//   [tests/wayland/wayland.sh native_compositor_killed].
// - wait_for_free_input_or_end_on_quit: the classic library, the input
//   held by another program, waits up to five seconds, then says why
//   [input_held_then_signals, input_held_gives_up].
// - take_each_held_key_once: XKB's detectable autorepeat [hold_space].
// - fill_the_monitor_unmanaged: the SDL2-based library without a window
//   manager gets a window the size of a monitor [tests/x11/monitors.sh].
// - maps_every_channel (main.cpp): a 30-bit screen on the classic library
//   is refused rather than shown black [thirty_bit_screen].
// - why_mode_not_set: an 8-bit screen on the SDL2-based library, which
//   has no renderer there, says so [eight_bit_screen].
#pragma once

// What the X server on DISPLAY said, on the one connection the program
// opens to it before SDL starts.
enum x_server_state {
    x_not_asked,        // SDL is not to draw through X11, or X11 is not built in
    x_no_display_named, // DISPLAY is not set
    x_silent,           // no server answers on DISPLAY
    x_refused,          // the server answered and refused the connection
    x_answered,
};

struct x_server_answers {
    x_server_state state;
    int depth;                // bits a pixel of the default screen
    bool dri3;                // DRI3 offered on a local connection: GL on a GPU
    int monitors;             // as Xinerama lists them; 0 where it says nothing
    bool switches_to_640x480; // one of XFree86-VidMode's modes is 640 x 480
    bool managed;             // an EWMH window manager runs
    char refusal[200];        // the server's reason, where it refused
};

// What this build has: X11, a Unix, and Xinerama with XFree86-VidMode.
struct build_features {
    bool x11;
    bool unix_like;
    bool monitors;
};

// Where the program runs, worked out once before SDL starts.
struct surroundings {
    build_features build;
    bool classic_library;        // SDL 1.2.15 or older; the SDL2-based one is 1.2.50 and later
    bool wayland_session_named;  // WAYLAND_SOCKET, or WAYLAND_DISPLAY as Wayland's client library finds it
    bool driver_named_by_user;   // SDL_VIDEODRIVER or SDL_VIDEO_DRIVER (SDL3's name), not empty
    bool x11_chosen_here;        // no driver named, and no Wayland session or the classic library
    bool draws_through_x11;      // x11 named by the user, or chosen here
    bool monitor_named_by_user;  // SDL_VIDEO_FULLSCREEN_HEAD or SDL_VIDEO_FULLSCREEN_DISPLAY
    bool monitors_set_by_user;   // those, SDL_VIDEO_X11_XINERAMA or SDL_VIDEO_X11_VIDMODE
    bool gl_forced_to_software;  // LIBGL_ALWAYS_SOFTWARE or LIBGL_DRI3_DISABLE, set and not false
    x_server_answers x;
    const char* display;         // DISPLAY, or null
};

// One of SDL's (or Mesa's) environment variables and the value to give it.
struct sdl_setting {
    const char* name;
    const char* value;
};

constexpr int most_sdl_settings = 8;

// The environment's own answers, environment being a null-ended array of
// NAME=value strings (as environ): everything in surroundings but x, which
// is left x_not_asked. Reads nothing else.
surroundings surroundings_from(const char* const* environment, bool classic_library, build_features build);

// The settings that the table gives SDL for these surroundings, in
// order, into out; returns how many. A variable set in environment (not
// empty) is never among them: the user's own value wins. Reads nothing
// else.
int sdl_settings_for(const char* const* environment, const surroundings& found,
                     sdl_setting (&out)[most_sdl_settings]);

// Why SDL_SetVideoMode failed, for its failure line: the program's words
// where these surroundings explain it (an 8-bit X screen, on which the
// SDL2-based library has no renderer), otherwise sdl_says.
const char* why_mode_not_set(const surroundings& found, const char* sdl_says);

// Before SDL starts: the surroundings of this process, from its
// environment, its SDL library and, where SDL is to draw through X11 and
// DISPLAY is set, from the X server, on one connection opened and closed
// here. A server that answers but refuses the connection says why on
// standard error; that is kept in x.refusal, not shown. Expects the
// standard streams open. Reads no environment in the browser.
surroundings find_surroundings();

// Before SDL starts: puts the table's settings for found into this
// process's environment, where SDL reads them. Does nothing in the
// browser.
void set_sdl_environment(const surroundings& found);
