/* Has mutter cast its monitor, as a screen recorder does: through mutter's
 * own org.gnome.Mutter.ScreenCast D-Bus service on the session bus, which
 * sends what the monitor shows, as the compositor draws it, as a PipeWire
 * video stream. It prints "node ID", the stream's PipeWire node, once
 * mutter has made it, for a PipeWire client to take frames from, and
 * then keeps the cast going until its standard input ends: the cast lasts
 * as long as this program's connection to the bus. Exits 1, saying why,
 * when mutter casts nothing within ten seconds. */
#include "mutter_call.h"

#include <stdio.h>

static const char service[] = "org.gnome.Mutter.ScreenCast";

/* A call to the screencast service; mutter's error, if any, on standard
 * error. Returns 0 on success, 1 if not. */
static int call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
                GVariant* arguments, char** reply)
{
    char* why = mutter_call(bus, service, path, interface, method, arguments, reply);
    if (why == NULL)
        return 0;
    fprintf(stderr, "mutter_screencast: %s\n", why);
    g_free(why);
    return 1;
}

static void on_stream_added(GDBusConnection* bus, const char* sender, const char* path, const char* interface,
                            const char* signal, GVariant* parameters, gpointer node)
{
    (void)bus, (void)sender, (void)path, (void)interface, (void)signal;
    g_variant_get(parameters, "(u)", (guint32*)node);
}

/* Wakes the wait for the stream at its deadline. */
static gboolean give_up(gpointer unused)
{
    (void)unused;
    return G_SOURCE_REMOVE;
}

int main(void)
{
    GError* error = NULL;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
    if (bus == NULL) {
        fprintf(stderr, "mutter_screencast: no session bus: %s\n", error->message);
        return 1;
    }
    char *session = NULL, *stream = NULL;
    if (call(bus, "/org/gnome/Mutter/ScreenCast", service, "CreateSession", g_variant_new_parsed("(@a{sv} {},)"),
             &session) != 0)
        return 1;
    /* The primary monitor, which is the virtual one; the pointer left out. */
    if (call(bus, session, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
             g_variant_new_parsed("('', {'cursor-mode': <uint32 0>})"), &stream) != 0)
        return 1;
    guint32 node = 0;
    g_dbus_connection_signal_subscribe(bus, service, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
                                       stream, NULL, G_DBUS_SIGNAL_FLAGS_NONE, on_stream_added, &node, NULL);
    if (call(bus, session, "org.gnome.Mutter.ScreenCast.Session", "Start", NULL, NULL) != 0)
        return 1;
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    g_timeout_add_seconds(10, give_up, NULL);
    while (node == 0 && g_get_monotonic_time() < deadline)
        g_main_context_iteration(NULL, TRUE);
    if (node == 0) {
        fprintf(stderr, "mutter_screencast: mutter made no PipeWire stream within 10 s\n");
        return 1;
    }
    printf("node %u\n", node);
    fflush(stdout);
    char line[64];
    while (fgets(line, sizeof line, stdin) != NULL) {
    }
    call(bus, session, "org.gnome.Mutter.ScreenCast.Session", "Stop", NULL, NULL);
    g_free(stream);
    g_free(session);
    g_object_unref(bus);
    return 0;
}
