// Scripted events for the real main loop. Linked into a test build of the
// program with -Wl,--wrap=SDL_PollEvent,--wrap=SDL_Flip: SDL_PollEvent
// hands out the events of the script, SDL_Flip reports each frame.
//
// LOOP_SCRIPT holds one batch of events per turn of the loop, batches
// separated by '/', events by ','. An event is
//   dN   key press of key symbol N     dNs  the same with Shift held
//   uN   key release of key symbol N   q    quit request
//   m    mouse motion
// Batch k is what is pending before frame k + 1 is drawn. Each frame
// prints "frame <n> animating <0|1> counter <frame_counter>". A run that
// outlives its script by a few frames ends with status 3.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colour_band_field.hpp"

static int frames_drawn = 0;
static int batch_of_cursor = -1;
static const char* cursor = nullptr;

// Points the cursor at batch number k of the script, or at null past its end.
static const char* find_batch(int k)
{
    const char* p = std::getenv("LOOP_SCRIPT");
    if (p == nullptr)
        return nullptr;
    for (int i = 0; i < k; ++i) {
        p = std::strchr(p, '/');
        if (p == nullptr)
            return nullptr;
        ++p;
    }
    return p;
}

static void fill_event(const char* item, SDL_Event* event)
{
    std::memset(event, 0, sizeof *event);
    if (item[0] == 'q') {
        event->type = SDL_QUIT;
    } else if (item[0] == 'm') {
        event->type = SDL_MOUSEMOTION;
    } else {
        char* end = nullptr;
        const bool press = item[0] == 'd';
        event->type = press ? SDL_KEYDOWN : SDL_KEYUP;
        event->key.state = press ? SDL_PRESSED : SDL_RELEASED;
        event->key.keysym.sym = static_cast<SDLKey>(std::strtol(item + 1, &end, 10));
        if (*end == 's')
            event->key.keysym.mod = KMOD_LSHIFT;
    }
}

extern "C" {

int __wrap_SDL_PollEvent(SDL_Event* event)
{
    if (batch_of_cursor != frames_drawn) {
        batch_of_cursor = frames_drawn;
        cursor = find_batch(frames_drawn);
    }
    if (cursor == nullptr || *cursor == '\0' || *cursor == '/')
        return 0;
    fill_event(cursor, event);
    cursor += std::strcspn(cursor, ",/");
    if (*cursor == ',')
        ++cursor;
    return 1;
}

int __real_SDL_Flip(SDL_Surface* screen);

int __wrap_SDL_Flip(SDL_Surface* screen)
{
    ++frames_drawn;
    std::printf("frame %d animating %d counter %u\n", frames_drawn, animating ? 1 : 0,
                static_cast<unsigned>(frame_counter));
    std::fflush(stdout);
    if (find_batch(frames_drawn - 3) == nullptr) {
        std::printf("script ran out\n");
        std::exit(3);
    }
    return __real_SDL_Flip(screen);
}

} // extern "C"
