/* A preloaded logger of the key presses the program takes: loaded with
 * LD_PRELOAD into colour-bands, it passes every SDL_PollEvent call on to
 * SDL and appends a line "down SYM" for each SDL_KEYDOWN that SDL hands
 * the program to the file KEY_LOG_FILE names. The end-to-end tests count
 * the lines, whichever SDL 1.2 library runs beneath. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static void log_key_down(int sym)
{
    static int file = -2;
    if (file == -2) {
        const char* path = getenv("KEY_LOG_FILE");
        file = path != NULL ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    }
    if (file < 0)
        return;
    char line[32];
    const int length = snprintf(line, sizeof line, "down %d\n", sym);
    if (write(file, line, (size_t)length) != length)
        abort();
}

int SDL_PollEvent(SDL_Event* event)
{
    static int (*next)(SDL_Event*);
    if (next == NULL)
        *(void**)&next = dlsym(RTLD_NEXT, "SDL_PollEvent");
    const int pending = next(event);
    if (pending && event != NULL && event->type == SDL_KEYDOWN)
        log_key_down(event->key.keysym.sym);
    return pending;
}
