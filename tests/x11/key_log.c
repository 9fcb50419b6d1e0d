/* A preloaded logger of the key presses the program takes: loaded with
 * LD_PRELOAD into colour-bands, it passes every SDL_PollEvent call on to
 * SDL and appends a line "down SYM" for each SDL_KEYDOWN that SDL hands
 * the program to the file KEY_LOG_FILE names. The end-to-end tests count
 * the lines, whichever SDL 1.2 library runs beneath.
 *
 * At the first call, once the program has set its video mode, it logs
 * "polling", which is how a case sees the program up where it has no X
 * window to look for (drawing on a Wayland compositor). It also asks
 * SDL's own X connection, where SDL draws through X11, whether the
 * server sends a held key as one press (XKB's detectable autorepeat), and
 * logs "detectable-autorepeat 1" or "detectable-autorepeat 0". With
 * KEY_LOG_REFUSED_REQUEST set, it then makes one request on that
 * connection that the server refuses without it being about the
 * program's window (freeing a pixmap that does not exist), and logs
 * "refused-request sent". Before all that, as SDL_Init is called, it logs
 * "connections before SDL_Init N": how many times the program itself
 * opened a connection to an X server by then. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static void log_line(const char* line, int length)
{
    static int file = -2;
    if (file == -2) {
        const char* path = getenv("KEY_LOG_FILE");
        file = path != NULL ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    }
    if (file >= 0 && write(file, line, (size_t)length) != length)
        abort();
}

static void look_at_the_connection(void)
{
    int (*get_wm_info)(SDL_SysWMinfo*);
    *(void**)&get_wm_info = dlsym(RTLD_DEFAULT, "SDL_GetWMInfo");
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (get_wm_info == NULL || get_wm_info(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == NULL)
        return;
    Display* display = info.info.x11.display;
    if (info.info.x11.lock_func != NULL)
        info.info.x11.lock_func();
    Bool supported = False;
    const Bool set = XkbGetDetectableAutoRepeat(display, &supported);
    char line[64];
    log_line(line, snprintf(line, sizeof line, "detectable-autorepeat %d\n", set ? 1 : 0));
    if (getenv("KEY_LOG_REFUSED_REQUEST") != NULL) {
        /* No client makes a pixmap of id 1 of its own: BadPixmap. */
        XFreePixmap(display, (Pixmap)1);
        XSync(display, False);
        log_line(line, snprintf(line, sizeof line, "refused-request sent\n"));
    }
    if (info.info.x11.unlock_func != NULL)
        info.info.x11.unlock_func();
}

int SDL_PollEvent(SDL_Event* event)
{
    static int (*next)(SDL_Event*);
    if (next == NULL) {
        *(void**)&next = dlsym(RTLD_NEXT, "SDL_PollEvent");
        log_line("polling\n", 8);
        look_at_the_connection();
    }
    const int pending = next(event);
    if (pending && event != NULL && event->type == SDL_KEYDOWN) {
        char line[32];
        log_line(line, snprintf(line, sizeof line, "down %d\n", event->key.keysym.sym));
    }
    return pending;
}

static int connections_before_sdl_init = 0;
static int sdl_init_called = 0;

Display* XOpenDisplay(const char* name)
{
    static Display* (*next)(const char*);
    if (next == NULL)
        *(void**)&next = dlsym(RTLD_NEXT, "XOpenDisplay");
    if (!sdl_init_called)
        ++connections_before_sdl_init;
    return next(name);
}

int SDL_Init(Uint32 flags)
{
    static int (*next)(Uint32);
    if (next == NULL)
        *(void**)&next = dlsym(RTLD_NEXT, "SDL_Init");
    if (!sdl_init_called) {
        sdl_init_called = 1;
        char line[48];
        log_line(line, snprintf(line, sizeof line, "connections before SDL_Init %d\n", connections_before_sdl_init));
    }
    return next(flags);
}
