/* One method call to one of mutter's D-Bus services, for the programs that
 * drive a headless mutter (mutter_keys.c, mutter_screencast.c). */
#ifndef COLOUR_BANDS_MUTTER_CALL_H
#define COLOUR_BANDS_MUTTER_CALL_H

#include <gio/gio.h>

/* Calls METHOD of SERVICE's object at PATH, leaving the object path that
 * it answers with in *reply where reply is not NULL. Returns NULL on
 * success, or mutter's error message, for the caller to g_free. */
static char* mutter_call(GDBusConnection* bus, const char* service, const char* path, const char* interface,
                         const char* method, GVariant* arguments, char** reply)
{
    GError* error = NULL;
    GVariant* result = g_dbus_connection_call_sync(bus, service, path, interface, method, arguments, NULL,
                                                   G_DBUS_CALL_FLAGS_NONE, 5000, NULL, &error);
    if (result == NULL) {
        char* why = g_strdup_printf("%s: %s", method, error->message);
        g_error_free(error);
        return why;
    }
    if (reply != NULL)
        g_variant_get(result, "(o)", reply);
    g_variant_unref(result);
    return NULL;
}

#endif
