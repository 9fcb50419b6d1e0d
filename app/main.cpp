// colour-bands: a full-screen 640 x 480 demo of moving colour bands.
// Space pauses and resumes the motion; Escape or closing the window quits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "colour_band_field.hpp"
#include "desktop_session.hpp"
#include "display_loss.hpp"
#include "frame_renderer.hpp"
#include "quirks.hpp"
#include "seen_display.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include "web_page.hpp"
#endif
#if defined(_WIN32)
#include <windows.h>
#endif

static void handle_event(const SDL_Event& event, bool& running)
{
    if (event.type == SDL_QUIT) {
        // A compositor gone is no quit of the user's: that ends here.
        end_at_once_if_compositor_gone();
        running = false;
    } else if (event.type == SDL_KEYDOWN) {
        // Only the key symbol counts: Shift+Space is still Space.
        if (event.key.keysym.sym == SDLK_ESCAPE)
            running = false;
        else if (event.key.keysym.sym == SDLK_SPACE)
            animating = !animating;
    }
}

// One turn of the main loop: every pending event, then one frame. A quit
// clears running but still lets the rest of its batch of events be
// handled and the frame be drawn; the caller tests running afterwards.
static void take_turn(SDL_Surface* screen, bool& running)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle_event(event, running);
    render_frame(screen);
}

#if defined(__EMSCRIPTEN__)
// A page that never hands control back to the browser freezes, so there
// the browser calls one turn a display frame. After the last one the
// program ends as on the desktop: status 0, SDL_Quit at exit.
static bool browser_running = true;

static void take_turn_in_browser(void* screen)
{
    take_turn(static_cast<SDL_Surface*>(screen), browser_running);
    tell_page_it_runs();
    if (!browser_running) {
        emscripten_cancel_main_loop();
        emscripten_force_exit(0);
    }
}
#endif

// Whether full red, green and blue each come out as some colour: the
// classic SDL 1.2 gives a 30-bit screen (10 bits a channel) a format that
// maps every colour to 0, which would show a black screen for the field.
static bool maps_every_channel(SDL_PixelFormat* format)
{
    return SDL_MapRGB(format, 255, 0, 0) != 0 && SDL_MapRGB(format, 0, 255, 0) != 0 &&
           SDL_MapRGB(format, 0, 0, 255) != 0;
}

// Prints the one line of a failed start, "what: why", and ends the
// process with status 1. A Windows desktop program has no console to
// show the line, so there it is also shown in a message box, and the
// process ends once that is dismissed. Written without printf, whose
// whole formatting would be most of the page's program in the browser.
[[noreturn]] static void fail_at_start(const char* what, const char* why)
{
    std::fputs(what, stdout);
    std::fputs(": ", stdout);
    std::puts(why);
#if defined(_WIN32)
    char line[1024];
    std::snprintf(line, sizeof line, "%s: %s", what, why);
    MessageBoxA(nullptr, line, "colour-bands", MB_OK | MB_ICONERROR);
#endif
    std::exit(1);
}

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;

    end_quietly_on_quit_signals();
    open_closed_standard_streams();
    ignore_sigpipe();
    end_at_once_on_display_loss();

    // Before SDL starts: where the program runs, each question answered
    // once, and SDL's settings from the answers (quirks.hpp).
    const surroundings found = find_surroundings();
    set_sdl_environment(found);

    hand_quit_signals_to_sdl();
    const char* why = nullptr;
    if (start_sdl_where_seen(SDL_INIT_VIDEO | SDL_INIT_AUDIO, found, &why) < 0)
        fail_at_start("Unable to init SDL", why);
    // Registered before the mode is set so that SDL also shuts down on
    // the failure exit below.
    std::atexit(SDL_Quit);
    end_on_hangup_as_on_terminate();

    // With SDL started: the steps around the mode.
    if (const char* held = wait_for_free_input_or_end_on_quit(found))
        fail_at_start("Unable to set 640x480 video", held);
    SDL_Surface* screen = SDL_SetVideoMode(frame_width, frame_height, 32,
                                           SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN);
    if (screen == nullptr)
        fail_at_start("Unable to set 640x480 video", why_mode_not_set(found, SDL_GetError()));
    if (!maps_every_channel(screen->format))
        fail_at_start("Unable to set 640x480 video",
                      "the screen's pixel format cannot show 8-bit colour levels");
    take_each_held_key_once();
    fill_the_monitor_unmanaged(found);

#if defined(__EMSCRIPTEN__)
    show_screen_as_drawn();
    // Does not return: the browser takes over the loop.
    emscripten_set_main_loop_arg(take_turn_in_browser, screen, 0, 1);
#else
    // The test sits at the bottom: a quit still lets the rest of its batch
    // of events be handled and one more frame be drawn.
    bool running = true;
    do
        take_turn(screen, running);
    while (running);
#endif
    return 0;
}
