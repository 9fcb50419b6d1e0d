#include "web_page.hpp"

#include <emscripten.h>

// The settings of Emscripten's SDL 1.2 that its own source describes for
// this, set from the program as its own tests set them.
EM_JS(void, set_sdl_to_show_as_drawn, (), {
    SDL.defaults.discardOnLock = true;
    SDL.defaults.opaqueFrontBuffer = false;
});

EM_JS(void, announce_running, (), {
    document.dispatchEvent(new CustomEvent("colour-bands-running"));
});

void show_screen_as_drawn()
{
    set_sdl_to_show_as_drawn();
}

void tell_page_it_runs()
{
    static bool told = false;
    if (!told) {
        told = true;
        announce_running();
    }
}
