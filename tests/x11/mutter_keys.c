/* Presses keys on a headless mutter as a remote desktop does: through
 * mutter's own virtual keyboard (its org.gnome.Mutter.RemoteDesktop D-Bus
 * service on the session bus), so that each press reaches the compositor
 * first, its key bindings and focus, and then the client it gives the
 * keyboard to, natively or through XWayland, as a real keyboard's does.
 *
 * The session lasts as long as this program's connection to the bus, so
 * it stays: it says "ready" once the session has started, then reads
 * lines from standard input, "down KEY" or "up KEY" with KEY an X keysym
 * name (space, Escape, Alt_L, F4), and answers each with "ok" once mutter
 * has taken it, or "error WHY". It ends at the end of its input, the
 * session with it. Exits 1 when there is no session to be had. */
#include "mutter_call.h"

#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

static const char service[] = "org.gnome.Mutter.RemoteDesktop";

/* A call to the remote-desktop service; mutter's error, if any, as the
 * answer on standard output. Returns 0 on success, 1 if not. */
static int call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
                GVariant* arguments, char** reply)
{
    char* why = mutter_call(bus, service, path, interface, method, arguments, reply);
    if (why == NULL)
        return 0;
    printf("error %s\n", why);
    fflush(stdout);
    g_free(why);
    return 1;
}

/* "down KEY" or "up KEY" to mutter; the answer on standard output. */
static void press(GDBusConnection* bus, const char* session, const char* line)
{
    char action[8], name[64];
    if (sscanf(line, "%7s %63s", action, name) != 2 || (strcmp(action, "down") != 0 && strcmp(action, "up") != 0)) {
        printf("error not \"down KEY\" or \"up KEY\": %s", line);
        return;
    }
    const KeySym keysym = XStringToKeysym(name);
    if (keysym == NoSymbol) {
        printf("error no such key: %s\n", name);
        return;
    }
    const gboolean down = strcmp(action, "down") == 0;
    if (call(bus, session, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym",
             g_variant_new("(ub)", (guint32)keysym, down), NULL) == 0)
        printf("ok\n");
}

int main(void)
{
    GError* error = NULL;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
    if (bus == NULL) {
        fprintf(stderr, "mutter_keys: no session bus: %s\n", error->message);
        return 1;
    }
    char* session = NULL;
    if (call(bus, "/org/gnome/Mutter/RemoteDesktop", service, "CreateSession", NULL, &session) != 0 ||
        call(bus, session, "org.gnome.Mutter.RemoteDesktop.Session", "Start", NULL, NULL) != 0)
        return 1;
    printf("ready\n");
    fflush(stdout);
    char line[128];
    while (fgets(line, sizeof line, stdin) != NULL) {
        press(bus, session, line);
        fflush(stdout);
    }
    call(bus, session, "org.gnome.Mutter.RemoteDesktop.Session", "Stop", NULL, NULL);
    g_free(session);
    g_object_unref(bus);
    return 0;
}
